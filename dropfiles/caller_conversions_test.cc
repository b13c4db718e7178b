/*
 * Checks the conversions against tables of texts and expected values, with rounding, field limits,
 * the com port rule and the clock texts. Errors are caught through ErrorOf and compared by number.
 * The port and clock tests set the shared state they depend on before they call the code.
 */
#include "dropfiles/caller_conversions.h"

#include <gtest/gtest.h>

#include "dropfiles/caller_record.h"
#include "platform/error.h"
#include "platform/ascii_case.h"
#include "testsupport/simulated_clock.h"

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture. A call that raises
// nothing gives 0, which fails the comparison with the expected error.
int ErrorOf(void (*f)()) {
  try {
    f();
  } catch (const DoorError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace

TEST(NumberConversion, ReadsLikeANumberParser) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"0012", 12},   {"  42", 42},  {"-1", -1},     {"+7", 7},      {"12abc", 12},
      {"abc", 0},     {"", 0},       {"3.25", 3.25}, {".5", 0.5},    {"1E3", 1000},
      {"2d2", 200},   {"5E", 5},     {"1 2", 1},     {"-", 0},       {"2400 BAUD", 2400},
      {"  -3.5x", -3.5}, {"1,000", 1}, {"1e-999", 0},
  };
  // The rows show where a number ends: "2d2" takes d as an exponent mark and gives 200, "5E" has
  // no exponent digits and stays 5, "1,000" stops at the comma.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NumberValue(c.text), c.value) << c.text;
}

TEST(NumberConversion, RoundsHalvesToEven) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"2.5", 2}, {"3.5", 4}, {"2.6", 3}, {"-2.5", -2}, {"0.4", 0}, {"-0.6", -1}};
  for (const auto& c : cases) EXPECT_EQ(ToInt32(c.text), c.value) << c.text;
}

TEST(NumberConversion, OverflowIsErrorSixForTheFieldWidth) {
  EXPECT_EQ(ToInt16("32767"), 32767);
  EXPECT_EQ(ToInt16("-32768"), -32768);
  EXPECT_EQ(ToInt32("40000"), 40000);
  EXPECT_EQ(ToInt32("-2147483648"), INT32_MIN);
  EXPECT_EQ(ErrorOf([] { ToInt16("32768"); }), err::kOverflow);
  // The half rounds to the even neighbour 32768, one past the field's limit.
  EXPECT_EQ(ErrorOf([] { ToInt16("32767.5"); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { ToInt16("-32769"); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { ToInt32("2147483648"); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { ToInt32("1e999"); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { FitInt16(40000); }), err::kOverflow);
}

TEST(FlagConversion, YAndMinusOne) {
  EXPECT_EQ(YFlag("Y"), -1);
  EXPECT_EQ(YFlag("y"), 0);
  EXPECT_EQ(YFlag("N"), 0);
  EXPECT_EQ(YFlag("YES"), 0);
  EXPECT_EQ(MinusOneFlag("-1"), -1);
  EXPECT_EQ(MinusOneFlag(" 0"), 0);
  EXPECT_EQ(MinusOneFlag("1"), 0);
  EXPECT_EQ(SignedNumberText(10), " 10");
  EXPECT_EQ(SignedNumberText(0), " 0");
  EXPECT_EQ(SignedNumberText(-3), "-3");
}

TEST(ComPortRule, ValidPortsStayRemoteOthersMakeTheRunLocal) {
  struct Case {
    const char* text;
    int16_t port;
    bool local;
  } cases[] = {{"COM1:", 1, false}, {"COM15", 15, false}, {"COM0:", 0, true},
               {"COM16:", 0, true}, {"COM", 0, true},     {"COM99999:", 0, true},
               {"", 0, true}};
  for (const auto& c : cases) {
    // The record is cleared for every row, since PortRuleLocal and the saved speed would otherwise
    // carry over from a local row. "COM99999:" does not fit 16 bits and must still end as a local
    // run, not an overflow.
    ResetCallerRecord();
    Caller.ConnectSpeed = "2400";
    Caller.ComPortText = c.text;
    ApplyComPortRule();
    EXPECT_EQ(Caller.ComPort, c.port) << c.text;
    EXPECT_EQ(Caller.ConnectSpeed, c.local ? "LOCAL" : "2400") << c.text;
  }
}

TEST(TimeTexts, LogonMinuteAndClock) {
  EXPECT_EQ(LogonMinuteOf("13:45"), 13 * 60 + 45);
  EXPECT_EQ(LogonMinuteOf("9:10"), 9 * 60 + 10);  // "9:" then "10"
  EXPECT_EQ(LogonMinuteOf(""), 0);
  // One-digit month, day, hour and minute show that the texts are padded with zeros.
  SetFakeClock(DateTime{2003, 7, 4, 8, 5});
  EXPECT_EQ(NowHhMm(), "08:05");
  EXPECT_EQ(TodayMmDdYy(), "07-04-03");
  ClearFakeClock();
}

TEST(TextHelpers, TrimMidRight) {
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(Mid("COM1:", 4), "1:");
  EXPECT_EQ(Mid("AB", 5), "");
  EXPECT_EQ(Mid("ABCDEF", 2, 3), "BCD");
  EXPECT_EQ(Right("01/15/95", 2), "95");
  EXPECT_EQ(Right("5", 2), "5");
  EXPECT_EQ(UpperAscii("gr rip"), "GR RIP");
}
