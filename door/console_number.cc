/*
 * Writes integers in the console's padded form and reads numbers back, either from the front of a
 * text or as the whole answer.
 */
#include "door/console_number.h"

#include <cmath>
#include <cstdlib>

#include "platform/number_prefix.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string ConsoleNumber(int64_t n) {
  // Negated as unsigned, since the lowest int64_t has no positive counterpart.
  if (n < 0) return "-" + std::to_string(-static_cast<uint64_t>(n)) + " ";
  return " " + std::to_string(n) + " ";
}

std::optional<double> NumberAtFront(std::string_view text, std::size_t* length) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const NumberPrefix number = ReadNumberPrefix(text, i);
  if (number.clean.empty()) return std::nullopt;
  if (length) *length = number.end;
  return std::strtod(number.clean.c_str(), nullptr);
}

std::optional<double> WholeNumber(std::string_view text) {
  std::size_t used = 0;
  const auto value = NumberAtFront(text, &used);
  if (!value) return std::nullopt;
  // Only blanks may follow the number: "12 " passes, "12 3" does not.
  for (std::size_t i = used; i < text.size(); ++i)
    if (!IsBlank(text[i])) return std::nullopt;
  return value;
}
