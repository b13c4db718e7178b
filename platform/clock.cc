/*
 * Supplies wall time, monotonic time and sleeping, from the system or from one installed source.
 * Now, MonotonicMilliseconds and SleepMilliseconds each test the same pointer first, so installing
 * a source switches all three together. Date arithmetic stands apart from that: it turns a
 * DateTime into milliseconds since 1970, adds, and turns it back.
 */
#include "platform/clock.h"

#include <ctime>
#include <thread>
#include <chrono>

namespace {

// Not owned: whoever installs a source must keep it alive until another one or nullptr takes its
// place.
ClockSource* installed_source = nullptr;

// timegm reads the fields as UTC, and FromEpochMs converts back with gmtime_r, so a local time
// passes through with no daylight-saving shift. The weekday of the input is not used.
int64_t ToEpochMs(const DateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return static_cast<int64_t>(timegm(&tm)) * 1000 + t.millisecond;
}

DateTime FromTm(const std::tm& tm, int millisecond) {
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.millisecond = millisecond;
  t.weekday = tm.tm_wday;
  return t;
}

DateTime FromEpochMs(int64_t ms) {
  // Rounds down for times before 1970 as well. For -1 this gives second -1 and millisecond 999;
  // plain division would give second 0 and millisecond -1.
  int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return FromTm(tm, static_cast<int>(ms - secs * 1000));
}

}  // namespace

// One millisecond added to 23:59:59.999 on 31 December gives 00:00:00.000 on 1 January of the next
// year, with the weekday worked out anew.
DateTime AddMilliseconds(const DateTime& t, int64_t ms) {
  return FromEpochMs(ToEpochMs(t) + ms);
}

DateTime Now() {
  if (installed_source) return installed_source->Now();
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t tt = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return FromTm(tm, static_cast<int>(ms % 1000));
}

int64_t MonotonicMilliseconds() {
  if (installed_source) return installed_source->MonotonicMilliseconds();
  auto now = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

void SleepMilliseconds(int64_t ms) {
  // Checked before the source is asked, so a simulated clock never receives a zero or negative
  // sleep.
  if (ms <= 0) return;
  if (installed_source) {
    installed_source->Sleep(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetClockSource(ClockSource* source) { installed_source = source; }

bool ClockIsSimulated() { return installed_source != nullptr; }

ClockSource* SimulatedClock() { return installed_source; }

std::string TwoDigits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}
