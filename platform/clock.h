#pragma once
// The wall clock every part of both programs reads, behind a source that
// tests replace so that time limits, midnight and archive names can be
// checked without waiting.
#include <cstdint>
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

// Local time now.
DateTime Now();

// A clock field as the texts write it: at least two digits, a leading zero
// below ten ("09").
std::string TwoDigits(int n);

// Milliseconds on a monotonic scale, for waits and time-outs.
int64_t MonotonicMilliseconds();

// Sleeps (never spins).
void SleepMilliseconds(int64_t ms);

// Where the three readings above come from: the system clock, unless
// another source is installed (tests install a simulated one that moves only
// when told to, so that limits and midnight are checked without waiting).
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual DateTime Now() = 0;
  virtual int64_t MonotonicMilliseconds() = 0;
  virtual void Sleep(int64_t ms) = 0;
  // The input loop's wait of `ms` for a key; a simulated source passes it by
  // moving (and a test can make input arrive there).
  virtual void WaitForInput(int64_t ms) { Sleep(ms); }
};

// Installs `source` (not owned); nullptr puts the system clock back.
void SetClockSource(ClockSource* source);
// True while a source other than the system clock is installed: a wait then
// sleeps on it instead of waiting for input in poll().
bool ClockIsSimulated();
// The installed source, or nullptr for the system clock.
ClockSource* SimulatedClock();

// Normalises a DateTime after arithmetic (and sets weekday).
DateTime AddMilliseconds(const DateTime& t, int64_t ms);
