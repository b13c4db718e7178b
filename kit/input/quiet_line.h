#pragma once
// After a protocol program: the caller's receiver goes on sending the ends of
// its session for a while (Zmodem headers hold menu letters), and none of it
// may reach a prompt as keys.

// How long the line must stay quiet, and the most the wait takes in all:
// it ends even if the line keeps talking.
constexpr int kQuietLineMs = 1000;
constexpr int kQuietLineLimitMs = 10000;

// Empties the caller's input until nothing has arrived for `quiet_ms`, or
// `limit_ms` have passed, then empties it once more. Nothing in local mode or
// without a line; a line that goes is left to the next prompt to notice.
void AwaitQuietLine(int quiet_ms = kQuietLineMs, int limit_ms = kQuietLineLimitMs);
