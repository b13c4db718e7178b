#pragma once
// The wall clock every part of both programs reads. Tests install a fake so
// that time limits, midnight and archive names can be checked without waiting.
#include <cstdint>
#include <functional>
#include <string>

struct DateTime {
  int year = 1970;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 4;  // 0 = Sunday
};

// Local time now (or the fake's time).
DateTime Now();

// A clock field as the texts write it: at least two digits, a leading zero
// below ten ("09").
std::string TwoDigits(int n);

// Milliseconds on a monotonic scale, for waits and time-outs. With the fake
// clock installed it is derived from the fake time.
int64_t MonotonicMilliseconds();

// Sleeps (never spins). With the fake clock installed it advances the fake
// time instead of sleeping.
void SleepMilliseconds(int64_t ms);

// Installs a fake clock starting at `start`; it moves only by SleepMilliseconds
// and AdvanceFakeClock.
void SetFakeClock(const DateTime& start);
void AdvanceFakeClock(int64_t ms);
void ClearFakeClock();
bool FakeClockActive();

// Normalises a DateTime after arithmetic (and sets weekday).
DateTime AddMilliseconds(const DateTime& t, int64_t ms);
