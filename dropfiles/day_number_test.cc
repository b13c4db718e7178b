#include "dropfiles/day_number.h"

#include <gtest/gtest.h>

TEST(DayNumber, CountsFromNineteenHundred) {
  struct Case {
    const char* yymmdd;
    int32_t days;
  } cases[] = {
      {"000101", 1},                       // 1 January 1900
      {"930101", 33968 + 1},               // 36525 * 93 \ 100 = 33968
      {"931224", 33968 + 334 + 24},        // the days before December
      {"991231", 36159 + 334 + 31},        // the largest: still fits a 16-bit word
      {"000000", 0},                       // no expiration date
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DayNumberOfYymmdd(c.yymmdd), c.days) << c.yymmdd;
  EXPECT_EQ(DayNumber(1901, 3, 1), 365 + 59 + 1);
}
