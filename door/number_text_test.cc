/*
 * Table-driven checks of the conversions between numbers and text: counts and percentages on their
 * way to the screen, typed answers on their way in.
 */
#include "door/number_text.h"

#include <gtest/gtest.h>

TEST(WholeNumberText, LeadingBlankUnlessNegative) {
  EXPECT_EQ(WholeNumberText(0), " 0");
  EXPECT_EQ(WholeNumberText(12), " 12");
  EXPECT_EQ(WholeNumberText(-3), "-3");
  EXPECT_EQ(WholeNumberText(1000000), " 1000000");
}

// Single-precision rounding shows in the texts: 1 of 3 is 33.33334, where exact arithmetic would
// give 33.33333. 0 of 0 must give 0, so an empty database still has a percentage to print.
TEST(PercentageText, TheExamplesOfTheStatistics) {
  struct Case {
    int64_t count, total;
    const char* text;
  };
  const Case cases[] = {
      {5, 10, " 50"},           {1, 3, " 33.33334"},      {12, 340, " 3.529412"},
      {1, 2000, " .05"},        {1, 300, " .3333333"},    {1, 3000, " 3.333334E-02"},
      {0, 57, " 0"},            {0, 0, " 0"},             {3, 3, " 100"},
      {1, 1, " 100"},           {2, 3, " 66.66667"},      {1, 7, " 14.28571"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SingleNumberText(PercentageOf(c.count, c.total)), c.text)
        << c.count << " of " << c.total;
  }
}

// Seven digits are the limit of the plain form: 1234567 stays plain, 12345678 becomes
// 1.234568E+07. The literal 9999999.5f is already 10000000 as a float, since floats of that size
// are 1 apart, hence 1E+07.
TEST(SingleNumberText, PlainAndExponentForms) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {1234567.0f, " 1234567"},  {12345678.0f, " 1.234568E+07"}, {10000000.0f, " 1E+07"},
      {0.5f, " .5"},             {1.0e-7f, " .0000001"},            {0.0000001234f, " 1.234E-07"},
      {2.5f, " 2.5"},            {-2.5f, "-2.5"},                {9999999.5f, " 1E+07"},
      {0.1f, " .1"},             {100.0f, " 100"},               {1.0e20f, " 1E+20"},
  };
  for (const Case& c : cases) EXPECT_EQ(SingleNumberText(c.value), c.text) << c.value;
}

// The number at the front counts and the rest is dropped: 12abc is 12, 1e is 1, and no number at
// all is 0. D marks an exponent as E does, so 1D1 is 10.
TEST(AnswerValue, AnswersAsTheReadingPromptsTakeThem) {
  struct Case {
    const char* answer;
    double value;
  };
  const Case cases[] = {
      {"3", 3},      {"  42", 42},  {"2.6", 2.6},  {"-3", -3},  {"abc", 0},  {"", 0},
      {"12abc", 12}, {".5", 0.5},   {"1E2", 100},  {"1e", 1},   {"+7", 7},   {"-", 0},
      {"5 6", 5},    {"1D1", 10},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(AnswerValue(c.answer), c.value) << c.answer;
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. A value outside 32 bits gives 0 and
// is neither wrapped nor clamped.
TEST(RecordNumberAnswer, RoundsAndKeepsToThirtyTwoBits) {
  struct Case {
    const char* answer;
    int32_t number;
  };
  const Case cases[] = {
      {"2.6", 3},           {"2.4", 2},          {"2.5", 2},     {"3.5", 4},      {"0", 0},
      {"abc", 0},           {"32767", 32767},    {"32768", 32768}, {"98725", 98725},
      {"-40000", -40000},   {"2147483647", 2147483647},  {"2147483648", 0},
      {"-2147483649", 0},   {"99999999999", 0},  {"1e400", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordNumberAnswer(c.answer), c.number) << c.answer;
}
