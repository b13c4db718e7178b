/*
 * Table-driven checks of the number helpers: printing an integer for the console, reading a number
 * at the front of an answer, accepting an answer only as a whole, and rounding halves. Each row
 * pairs an input with its exact result, and a failing row prints its input.
 */
#include "door/console_number.h"
#include "door/number_text.h"

#include <cmath>

#include <gtest/gtest.h>

// The minus sign takes the place of the leading blank. INT64_MIN is a case of its own because its
// magnitude does not fit in int64_t.
TEST(ConsoleNumber, BlankOrMinusDigitsAndOneTrailingBlank) {
  struct Case { int64_t n; const char* text; } cases[] = {
      {12, " 12 "}, {0, " 0 "}, {-3, "-3 "}, {32767, " 32767 "}, {INT64_MIN, "-9223372036854775808 "}};
  for (const auto& c : cases) EXPECT_EQ(ConsoleNumber(c.n), c.text) << c.n;
}

// An unfinished exponent is dropped, so "1e" reads as 1; D serves as an exponent letter too, and
// overflow gives HUGE_VAL, not an empty result.
TEST(ConsoleNumber, NumberAtTheFrontOfAnAnswer) {
  struct Case { const char* text; std::optional<double> value; } cases[] = {
      {"3", 3},        {"  42", 42},      {"7abc", 7},     {"-2", -2},     {"+5", 5},
      {"2.5", 2.5},    {".5", 0.5},       {"5.", 5},       {"1e3", 1000},  {"1D2", 100},
      {"1e", 1},       {"12 34", 12},     {"abc", {}},     {"", {}},       {"-", {}},
      {".", {}},       {"  x1", {}},      {"0x10", 0},     {"inf", {}},    {"nan", {}},    {"1e999", HUGE_VAL},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberAtFront(c.text), c.value) << '"' << c.text << '"';
}

TEST(ConsoleNumber, WholeAnswerMustBeANumber) {
  struct Case { const char* text; std::optional<double> value; } cases[] = {
      {"5", 5}, {" 5 ", 5}, {"5x", {}}, {"", {}}, {"   ", {}}, {"x", {}}, {"2.5", 2.5}, {"-1", -1}};
  for (const auto& c : cases) EXPECT_EQ(WholeNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ConsoleNumber, HalfwayGoesToEven) {
  struct Case { double in; double out; } cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3}, {32767.5, 32768}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}
