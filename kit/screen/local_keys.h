#pragma once
// The local keyboard: keys the sysop types on the sysop's terminal, as PC key
// strings (one character, or NUL + scan code for an extended key), read
// without waiting. Tests queue keys with InjectLocalKey instead.
#include <string>
#include <string_view>

// How long an ESC may wait for the rest of an escape sequence before it
// counts as the ESC key.
constexpr int kEscapeDelayMilliseconds = 50;

// The descriptor to poll() for local keys, or -1 when headless.
int LocalKeyboardDescriptor();

// True when a key (or the start of one) is waiting; reads nothing.
bool LocalKeyWaiting();

// The next local key, or "" when none is waiting. After an ESC it may wait
// up to kEscapeDelayMilliseconds for the rest of a sequence. A terminal that
// has gone away is let go (the door goes on headless).
std::string ReadLocalKey();

// Empties the local keyboard: queued, half-read and unread keys.
void FlushLocalKeys();

// Tests: queues a key that ReadLocalKey hands out before any typed one.
void InjectLocalKey(std::string_view key);
void ResetLocalKeys();
