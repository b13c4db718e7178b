/*
 * Checks AddressValue in two tables: texts with the value they must give, and numbers too large
 * that must raise an overflow.
 */
#include "exchanger/address_value.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace {

TEST(AddressValueTest, DecimalValueAtTheStart) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"1", 1},       {"  234", 234}, {"01", 1},    {"56 ", 56},   {"12abc", 12}, {"abc", 0},  {"", 0},
      {"-1", -1},     {"+7", 7},      {"2.4", 2},   {"2.6", 3},    {"1E2", 100},  {"1D1", 10}, {"3E", 3},
      {"32767", 32767}, {"-32768", -32768}, {"1:2", 1}, {".5x", 1}, {"- 1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(AddressValueTest, OutsideSixteenBitsIsOverflow) {
  // The first two lie one step past either end of the range.
  for (const char* text : {"32768", "-32769", "1E10", "99999999999999999999999"}) {
    try {
      AddressValue(text);
      // Reached only when nothing was thrown, so a value that slips through fails the test.
      ADD_FAILURE() << text;
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number(), err::kOverflow) << text;
    }
  }
}

}  // namespace
