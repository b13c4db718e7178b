#pragma once
// The decimal number at the front of a text, as the DOS runtime reads one:
// an optional sign, digits with an optional fraction (one digit at least),
// then an exponent with E or D when digits follow it. Each reader decides
// for itself which blanks come before it and what a value out of range means.
#include <cstddef>
#include <string>
#include <string_view>

struct NumberPrefix {
  // The number in the plain form every number parser takes, whatever the
  // locale: a plus sign left out, the exponent letter written "e". Empty when
  // no number starts at the position.
  std::string clean;
  // Index just after the number's last character in the text read.
  std::size_t end = 0;
};

NumberPrefix ReadNumberPrefix(std::string_view text, std::size_t pos);
