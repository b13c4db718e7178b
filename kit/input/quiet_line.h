#pragma once
// After a protocol program: the caller's receiver may still be finishing (its
// last frames on their way, a ZFIN waiting for its "OO"), and the door's next
// screen must not reach it, or the receiver reads it as line noise and the
// caller never sees it. So the door waits for the receiver to be done first.

// How long the line must stay quiet, and the most the wait takes in all:
// it ends even if the line keeps talking.
constexpr int kQuietLineMs = 1000;
constexpr int kQuietLineLimitMs = 10000;

// Arms the receiver's tail on the line (receiver_tail.h), then takes in and
// drops what arrives (the receiver's frames are answered where they ask for
// it) until nothing has come for `quiet_ms`, or `limit_ms` have passed. Keys
// typed meanwhile are dropped: the caller has not seen the next screen.
// Nothing in local mode or without a line; a line that goes is left to the
// next prompt to notice.
void AwaitQuietLine(int quiet_ms = kQuietLineMs, int limit_ms = kQuietLineLimitMs);
