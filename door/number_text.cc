/*
 * Turns numbers into screen text and answers into numbers. Floats are printed from their exact
 * decimal expansion, cut to seven digits and rounded by hand. Answers go through one chain, in
 * which RecordNumberAnswer rounds what AnswerValue reads and an unusable answer comes out as 0.
 */
#include "door/number_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/number_prefix.h"

std::string WholeNumberText(int64_t n) {
  // Negating as unsigned keeps the smallest int64_t defined, which has no positive counterpart in
  // its own type.
  std::string digits = std::to_string(n < 0 ? -static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
  return (n < 0 ? "-" : " ") + digits;
}

namespace {

// The exact decimal digits of a float and the power of ten of the first one.
// A float has at most a few dozen significant decimal digits beyond which its
// expansion is all zeros, so 110 digits are exact for every finite value.
void ExactDigits(float magnitude, std::string& digits, int& exponent) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.110e", static_cast<double>(magnitude));
  std::string text(buffer);
  const std::size_t e = text.find('e');
  digits.clear();
  for (std::size_t i = 0; i < e; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) digits += text[i];
  }
  exponent = std::atoi(text.c_str() + e + 1);
}

}  // namespace

std::string SingleNumberText(float value) {
  const std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
  if (value == 0 || !std::isfinite(value)) return sign + "0";

  std::string digits;
  int exponent = 0;
  ExactDigits(std::fabs(value), digits, exponent);

  // Seven significant digits; a dropped digit of 5 or more rounds up.
  std::string kept = digits.substr(0, 7);
  if (digits[7] >= '5') {
    int i = 6;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    // When all seven digits are 9, the carry runs out at the front: 9999999 becomes 1000000 and
    // the exponent goes up by one.
    if (i < 0) {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++exponent;
    } else {
      ++kept[i];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();

  const int n = static_cast<int>(kept.size());
  // The power of ten of the final kept digit. For .05, kept is 5 with exponent -2, so this is -2
  // and the plain form fits; for 1/30, 3333334 with exponent -2 gives -2 - 6 = -8, below -7, so
  // the exponent form is used.
  const int last_place = exponent - (n - 1);
  const int before_point = exponent + 1;
  std::string out;
  if (last_place >= -7 && last_place <= 7 && before_point <= 7) {
    if (exponent < 0) {
      out = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + kept;
    } else if (n <= before_point) {
      out = kept + std::string(static_cast<std::size_t>(before_point - n), '0');
    } else {
      out = kept.substr(0, static_cast<std::size_t>(before_point)) + "." +
            kept.substr(static_cast<std::size_t>(before_point));
    }
  } else {
    out = kept.substr(0, 1);
    if (n > 1) out += "." + kept.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += e;
  }
  return sign + out;
}

float PercentageOf(int64_t count, int64_t total) {
  if (total == 0) return 0.0f;
  // The rounding of this step shows in the result, so count * 100 / total could differ in the last
  // digit.
  const float hundredth = static_cast<float>(total) * 0.01f;
  return static_cast<float>(count) / hundredth;
}

double AnswerValue(std::string_view answer) {
  std::size_t i = 0;
  while (i < answer.size() && answer[i] == ' ') ++i;
  const NumberPrefix number = ReadNumberPrefix(answer, i);
  if (number.clean.empty()) return 0.0;
  const double value = std::strtod(number.clean.c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0;
}

// nearbyint follows the current rounding mode, by default to even: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double value) { return std::nearbyint(value); }

int32_t RecordNumberAnswer(std::string_view answer) {
  const double rounded = RoundHalfEven(AnswerValue(answer));
  // Checked while still a double, because converting an out-of-range double to int32_t is
  // undefined.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return 0;
  return static_cast<int32_t>(rounded);
}
