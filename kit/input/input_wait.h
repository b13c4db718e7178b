#pragma once
// How the input loop waits without spinning: in poll() on the caller's line
// and the sysop's keyboard, until input arrives or a time is reached. With a
// simulated clock source installed, the source moves instead.

// Until input on either side or the next whole second of the clock.
void WaitForInputOrNextSecond();

// Until input on the caller's line or `ms` milliseconds.
void WaitForPort(int ms);

// The loop took a key: the last wake-up was real input.
void NoteInputTaken();

