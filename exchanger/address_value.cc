/*
 * Turns the number at the start of a text into a 16-bit integer, rounding it and refusing what
 * does not fit.
 */
#include "exchanger/address_value.h"

#include <cmath>
#include <cstdlib>

#include "platform/error.h"
#include "platform/number_prefix.h"

int16_t CheckedInteger(double value, const std::string& what) {
  // Limits apply after rounding: 32767.4 gives 32767, but 32767.5 would round to 32768.
  if (!std::isfinite(value) || value <= -32768.5 || value >= 32767.5) RaiseError(err::kOverflow, 0, what);
  return static_cast<int16_t>(std::lround(value));
}

int16_t AddressValue(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const std::string number = ReadNumberPrefix(text, pos).clean;
  if (number.empty()) return 0;
  return CheckedInteger(std::strtod(number.c_str(), nullptr), "\"" + text + "\" does not fit a 16-bit integer");
}
