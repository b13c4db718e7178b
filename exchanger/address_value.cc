#include "exchanger/address_value.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/error.h"

namespace {

bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The longest prefix from `pos` that reads as a decimal number: sign,
// digits, a decimal point, an exponent with E or D.
std::string NumberPrefix(const std::string& text, std::size_t pos) {
  std::string number;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) number += text[pos++];
  bool digits = false;
  while (pos < text.size() && Digit(text[pos])) number += text[pos++], digits = true;
  if (pos < text.size() && text[pos] == '.') {
    number += text[pos++];
    while (pos < text.size() && Digit(text[pos])) number += text[pos++], digits = true;
  }
  if (!digits) return "";
  if (pos < text.size() && std::strchr("EeDd", text[pos]) != nullptr) {
    std::size_t at = pos + 1;
    std::string exponent = "e";
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponent += text[at++];
    bool exp_digits = false;
    while (at < text.size() && Digit(text[at])) exponent += text[at++], exp_digits = true;
    if (exp_digits) number += exponent;
  }
  return number;
}

}  // namespace

int16_t CheckedInteger(double value, const std::string& what) {
  if (!std::isfinite(value) || value <= -32768.5 || value >= 32767.5) RaiseError(err::kOverflow, 0, what);
  return static_cast<int16_t>(std::lround(value));
}

int16_t AddressValue(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const std::string number = NumberPrefix(text, pos);
  if (number.empty()) return 0;
  return CheckedInteger(std::strtod(number.c_str(), nullptr), "\"" + text + "\" does not fit a 16-bit integer");
}
