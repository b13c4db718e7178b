#include "door/console_number.h"

#include <cmath>
#include <cstdlib>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from `i` on; returns the index after them.
std::size_t SkipDigits(std::string_view s, std::size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i;
}

}  // namespace

std::string ConsoleNumber(int64_t n) {
  if (n < 0) return "-" + std::to_string(-static_cast<uint64_t>(n)) + " ";
  return " " + std::to_string(n) + " ";
}

std::optional<double> NumberAtFront(std::string_view text, std::size_t* length) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t int_end = SkipDigits(text, i);
  bool digits = int_end > i;
  i = int_end;
  if (i < text.size() && text[i] == '.') {
    const std::size_t frac_end = SkipDigits(text, i + 1);
    digits = digits || frac_end > i + 1;
    i = frac_end;
  }
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exp_end = SkipDigits(text, j);
    if (exp_end > j) i = exp_end;  // a bare "E" is not part of the number
  }
  std::string number(text.substr(start, i - start));
  for (char& c : number)
    if (c == 'D' || c == 'd') c = 'E';
  if (length) *length = i;
  return std::strtod(number.c_str(), nullptr);
}

std::optional<double> WholeNumber(std::string_view text) {
  std::size_t used = 0;
  const auto value = NumberAtFront(text, &used);
  if (!value) return std::nullopt;
  for (std::size_t i = used; i < text.size(); ++i)
    if (!IsBlank(text[i])) return std::nullopt;
  return value;
}
