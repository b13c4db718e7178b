/*
 * Turns the wall clock into time within the day, and sends pending output before sleeping.
 */
#include "kit/output/kit_clock.h"

#include "kit/line/remote.h"
#include "kit/screen/local_screen.h"
#include "platform/clock.h"

int32_t ClockSeconds() {
  DateTime t = Now();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

int MinuteOfDay() {
  DateTime t = Now();
  return t.hour * 60 + t.minute;
}

void WaitSeconds(int n) {
  if (n <= 0) return;
  FlushRemote();
  Screen().Present();
  SleepMilliseconds(static_cast<int64_t>(n) * 1000);
}

int32_t SecondsSince(int32_t from, int32_t to) {
  int32_t d = to - from;
  // From 86390 to 10 the difference is -86380; adding a day gives 20.
  return d < 0 ? d + 86400 : d;
}
