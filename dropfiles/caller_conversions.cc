/*
 * Turns drop-file text into numbers, flags and times for the readers, and numbers and clock times
 * back into text for the writers. Text goes through NumberValue to a double and from there through
 * CheckedWhole, which rounds and checks the range before the value is narrowed. ApplyComPortRule
 * and SetLogonTime store their results in the shared Caller record, and ApplyComPortRule needs
 * ComPortText and ConnectSpeed set before it runs.
 */
#include "dropfiles/caller_conversions.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "dropfiles/caller_record.h"
#include "platform/error.h"
#include "platform/clock.h"
#include "platform/number_prefix.h"

namespace {

// Rounds to the nearest whole number, an exact half to the even neighbour.
double RoundHalfEven(double v) { return std::nearbyint(v); }

// NaN is tested first because both range comparisons would be false for it. The range is checked
// after rounding: for 16 bits 32767.4 becomes 32767 and fits, while 32767.5 becomes 32768 and
// raises the error.
int64_t CheckedWhole(double value, int64_t low, int64_t high) {
  if (std::isnan(value)) RaiseError(err::kOverflow);
  double r = RoundHalfEven(value);
  if (r < static_cast<double>(low) || r > static_cast<double>(high)) RaiseError(err::kOverflow);
  return static_cast<int64_t>(r);
}

}  // namespace

double NumberValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // The number in a clean form, so the parse does not depend on the locale
  // and never accepts forms a number parser would not (hex, "inf").
  const std::string clean = ReadNumberPrefix(text, i).clean;
  if (clean.empty()) return 0.0;
  double value = 0.0;
  const char* begin = clean.data();
  // The minus sign is skipped here and put back at the return.
  if (clean[0] == '-') ++begin;
  auto [ptr, ec] = std::from_chars(begin, clean.data() + clean.size(), value);
  (void)ptr;
  // from_chars leaves value untouched for a number too large as well as too small, so the
  // exponent's sign decides: 1e-999 gives 0, 1e999 infinity, which CheckedWhole rejects.
  if (ec == std::errc::result_out_of_range) {
    // Too small rounds to 0; too large must still overflow any field.
    value = clean.find("e-") != std::string::npos ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return clean[0] == '-' ? -value : value;
}

int16_t ToInt16(std::string_view text) {
  return static_cast<int16_t>(CheckedWhole(NumberValue(text), INT16_MIN, INT16_MAX));
}

int32_t ToInt32(std::string_view text) {
  return static_cast<int32_t>(CheckedWhole(NumberValue(text), INT32_MIN, INT32_MAX));
}

int16_t FitInt16(int64_t value) {
  if (value < INT16_MIN || value > INT16_MAX) RaiseError(err::kOverflow);
  return static_cast<int16_t>(value);
}

int32_t FitInt32(double value) {
  return static_cast<int32_t>(CheckedWhole(value, INT32_MIN, INT32_MAX));
}

int16_t YFlag(std::string_view text) { return text == "Y" ? -1 : 0; }

int16_t MinusOneFlag(std::string_view text) { return text == "-1" ? -1 : 0; }

std::string SignedNumberText(int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

void ApplyComPortRule() {
  // Compared before narrowing: an absurd port number makes the run local
  // rather than overflowing.
  double port = RoundHalfEven(NumberValue(Mid(Caller.ComPortText, 4)));
  if (port < 1 || port > 15) {
    Caller.ComPort = 0;
    // Saved the first time the rule makes the run local; a second pass would otherwise save
    // "LOCAL" over the real speed.
    if (!Caller.PortRuleLocal) Caller.SpeedBeforePortRule = Caller.ConnectSpeed;
    Caller.PortRuleLocal = 1;
    Caller.ConnectSpeed = "LOCAL";
  } else {
    Caller.ComPort = static_cast<int16_t>(port);
  }
}

int16_t LogonMinuteOf(std::string_view hhmm) {
  int64_t hours = ToInt16(Mid(hhmm, 1, 2));
  // Minutes are taken from the right so that a one-digit hour works: "9:10" gives "9:" and "10",
  // 550 minutes.
  int64_t minutes = ToInt16(Right(hhmm, 2));
  return FitInt16(hours * 60 + minutes);
}

void SetLogonTime(std::string_view hhmm) {
  Caller.LogonTime = std::string(hhmm);
  Caller.LogonMinute = LogonMinuteOf(hhmm);
}

std::string NowHhMm() {
  DateTime t = Now();
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
}

std::string TodayMmDdYy() {
  DateTime t = Now();
  return TwoDigits(t.month) + "-" + TwoDigits(t.day) + "-" + TwoDigits(t.year % 100);
}

std::string TrimBlanks(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  // Text of blanks alone, or none, has no first character to keep.
  if (b == std::string_view::npos) return "";
  size_t e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

std::string Mid(std::string_view text, size_t first, size_t count) {
  if (first < 1 || first > text.size()) return "";
  return std::string(text.substr(first - 1, count));
}

std::string Right(std::string_view text, size_t count) {
  if (count >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - count));
}
