/*
 * Scans a number from left to right and builds a normalised copy beside it, so the caller gets
 * text to parse and the index where reading goes on. The parts are taken in order: sign, digits,
 * point, fraction, exponent.
 */
#include "platform/number_prefix.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies the digits from `i` on into `out`; returns the index after them.
std::size_t TakeDigits(std::string_view s, std::size_t i, std::string& out) {
  while (i < s.size() && IsDigit(s[i])) out += s[i++];
  return i;
}

}  // namespace

NumberPrefix ReadNumberPrefix(std::string_view text, std::size_t pos) {
  NumberPrefix n;
  std::size_t i = pos;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A plus is stepped over but not copied.
    if (text[i] == '-') n.clean += '-';
    ++i;
  }
  const std::size_t int_start = i;
  i = TakeDigits(text, i, n.clean);
  bool digits = i > int_start;
  if (i < text.size() && text[i] == '.') {
    n.clean += '.';
    const std::size_t frac_start = ++i;
    i = TakeDigits(text, i, n.clean);
    digits = digits || i > frac_start;
  }
  // Covers "-." and "+": the end goes back to pos, so not even the sign counts as read.
  if (!digits) return {"", pos};
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    // Gathered apart with its own index, so "7e+" can be dropped back to "7" with end 1.
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    const std::size_t exp_start = j;
    j = TakeDigits(text, j, exponent);
    if (j > exp_start) {  // a bare "E" is not part of the number
      n.clean += exponent;
      i = j;
    }
  }
  n.end = i;
  return n;
}
