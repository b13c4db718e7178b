/*
 * Runs ReadNumberPrefix over a table of texts and start positions, checking the cleaned number and
 * the end index together. Rows with an empty result expect the end to equal the start, as in "ab-"
 * from 2, where the sign alone is not consumed.
 */
#include "platform/number_prefix.h"

#include <gtest/gtest.h>

TEST(NumberPrefix, ReadsSignDigitsPointAndExponent) {
  struct Case {
    const char* text;
    std::size_t pos;
    const char* clean;
    std::size_t end;
  } cases[] = {
      {"12", 0, "12", 2},
      {"+12abc", 0, "12", 3},
      {"-1.5", 0, "-1.5", 4},
      {".5", 0, ".5", 2},
      {"5.", 0, "5.", 2},
      {"1.5E3x", 0, "1.5e3", 5},
      {"2d-2", 0, "2e-2", 4},
      {"7e+", 0, "7", 1},    // a bare exponent letter and sign stay outside
      {"7E", 0, "7", 1},
      {"  42 ", 2, "42", 4},  // from the given position on
      {"0x1F", 0, "0", 1},    // no hex
      {"inf", 0, "", 0},
      {"-.", 0, "", 0},
      {"+", 0, "", 0},
      {"", 0, "", 0},
      {"ab-", 2, "", 2},
  };
  for (const Case& c : cases) {
    const NumberPrefix n = ReadNumberPrefix(c.text, c.pos);
    EXPECT_EQ(n.clean, c.clean) << c.text;
    EXPECT_EQ(n.end, c.end) << c.text;
  }
}
