#pragma once
// Numbers as the sysop's console writes and reads them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A blank (or the minus sign), the digits and one trailing blank: " 12 ", "-3 ".
std::string ConsoleNumber(int64_t n);

// The number at the front of `text` after leading blanks: an optional sign,
// digits with an optional fraction, an optional exponent (E or D). Empty when
// the text does not begin with a number; a value too large for a double is
// infinite, not 0, so that range checks refuse it. `length`, when given,
// receives how many characters the number took (blanks before it included).
std::optional<double> NumberAtFront(std::string_view text, std::size_t* length = nullptr);

// The whole answer as a number, blanks around it allowed; empty otherwise.
std::optional<double> WholeNumber(std::string_view text);

// RoundHalfEven: door/number_text.h.
