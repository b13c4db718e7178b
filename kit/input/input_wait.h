#pragma once
#include <functional>

// How the input loop waits without spinning: in poll() on the caller's line
// and the sysop's keyboard, until input arrives or a time is reached. With
// the fake clock installed the wait advances the fake time instead.

// Until input on either side or the next whole second of the clock.
void WaitForInputOrNextSecond();

// Until input on the caller's line or `ms` milliseconds.
void WaitForPort(int ms);

// The loop took a key: the last wake-up was real input.
void NoteInputTaken();

// Tests: runs after every wait of the fake clock, so a test can make input
// arrive at a chosen time. nullptr removes it.
void SetFakeWaitHook(std::function<void()> hook);
