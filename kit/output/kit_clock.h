#pragma once
// The kit's clock: time of day for time-outs and accounting, and waits.
#include <cstdint>

// Seconds since midnight: hours * 3600 + minutes * 60 + seconds.
int32_t ClockSeconds();

// Minutes since midnight: hours * 60 + minutes.
int MinuteOfDay();

// Waits n seconds (n <= 0 returns at once). The sysop's terminal is brought
// up to date first; the wait sleeps, it never spins.
void WaitSeconds(int n);

// Seconds from `from` to `to` on the time-of-day clock, across midnight.
int32_t SecondsSince(int32_t from, int32_t to);
