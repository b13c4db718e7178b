/*
 * Shows that the padding goes by text length: -5 already has two characters and gets no zero, and
 * 1995 is not cut.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(TwoDigits, PadsBelowTenOnly) {
  struct Case {
    int n;
    const char* text;
  } cases[] = {{0, "00"}, {9, "09"}, {10, "10"}, {59, "59"}, {1995, "1995"}, {-5, "-5"}};
  for (const Case& c : cases) EXPECT_EQ(TwoDigits(c.n), c.text) << c.n;
}
