/*
 * Draws the status and help lines on the simulated local screen and reads cells back to check
 * text, columns, attributes and the recomputed minutes. Every test starts from the globals that
 * SetUp fills, changes a few of them, and then calls the drawing or accounting functions. The last
 * test checks the clock functions themselves.
 */
#include <string>
#include <vector>

#include "kit/output/kit_clock.h"
#include "kit/state/call_state.h"
#include "testsupport/kit_test_fixture.h"
#include "testsupport/simulated_clock.h"

namespace {

class StatusLineTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // Door started at 21:00, caller logged on at 20:45; the clock says 21:04.
    Caller.NodeNumber = 3;
    Caller.ConnectSpeed = "2400";
    Caller.ErrorCorrected = -1;
    Caller.UserName = "JOHN SMITH";
    Caller.LogonTime = "20:45";
    // The same time as LogonTime in minutes: the row shows the text, while the minutes used are
    // reckoned from this number.
    Caller.LogonMinute = 20 * 60 + 45;
    Caller.TimeLeftMinutes = 60;
    Caller.LastDateOn = "03-01-95";
    Caller.SecurityLevel = 20;
    Caller.TimesOn = 7;
    Caller.Uploads = 3;
    Caller.Downloads = 12;
    Caller.DropFileType = 3;
    DoorName = "Zarkane";
    DoorVersion = " 1.0";
    Status.DoorStartMinute = 21 * 60;
    // A position away from the origin, so the drawing test can tell that the cursor was put back.
    Output.CurrentRow = 7;
    Output.CurrentColumn = 12;
  }
};

// An 80-column row with texts placed at their columns.
std::string Row(std::vector<std::pair<int, std::string>> pieces) {
  // Columns count from 1. A piece that runs past column 80 makes the string longer than a row, so
  // the comparison fails.
  std::string row(80, ' ');
  for (const auto& [column, text] : pieces)
    row.replace(static_cast<size_t>(column - 1), text.size(), text);
  return row;
}

TEST_F(StatusLineTest, DrawsBothRowsForAFixedCaller) {
  DrawStatusLine();
  // 21:04 less 20:45 is 19 minutes used; 4 minutes since the door's start leave 60 - 4 = 56.
  EXPECT_EQ(Caller.MinutesUsed, 19);
  EXPECT_EQ(Caller.TimeLeft, 56);
  EXPECT_EQ(Status.MinutesInDoor, 4);
  EXPECT_EQ(RowText(24),
            Row({{1, "3 (2400E) JOHN SMITH"}, {34, "Zarkane 1.0"}, {72, "19"}, {75, "20:45"}}));
  EXPECT_EQ(RowText(25), Row({{1, "G"},
                              {3, "(03-01-95)"},
                              {15, "Sec(0)=20"},
                              {27, "Times On= 7   Up:Dn=3:12"},
                              {53, "CP437"},
                              {60, "HOME=Help"},
                              {72, "56"},
                              {75, "21:04"}}));
  // The node number has its own colour in columns 1-2, even when it is one digit and column 2 is
  // blank.
  EXPECT_EQ(AttrAt(24, 1), 0x4E);
  EXPECT_EQ(AttrAt(24, 2), 0x4E);
  EXPECT_EQ(AttrAt(24, 3), 0x70);
  EXPECT_EQ(AttrAt(25, 80), 0x70);
  // The cursor is back where output continues, and visible.
  EXPECT_EQ(Screen().CursorRow(), 7);
  EXPECT_EQ(Screen().CursorColumn(), 12);
  EXPECT_TRUE(Screen().CursorVisible());
  EXPECT_EQ(Screen().TextAttribute(), 0x0F);
  EXPECT_EQ(Sent(), "");  // nothing goes to the caller
}

// A two-digit node fills column 2, so the bracket stays in column 3. With drop file type 1 the
// sysop flag appears in column 74, in the row's attribute 0x70 plus the blink bit 0x80, which is
// 0xF0.
TEST_F(StatusLineTest, NodeSpeedAndFlagVariants) {
  Caller.NodeNumber = 12;
  Caller.LocalMode = 1;
  Caller.ConnectSpeed = "LOCAL";
  Caller.AnsiGraphics = 0;
  Caller.DropFileType = 1;
  Caller.SysopFlag = "X";
  DrawStatusLine();
  EXPECT_EQ(RowText(24, 1, 20), "12(LOCAL) JOHN SMITH");
  EXPECT_EQ(AttrAt(24, 2), 0x4E);
  EXPECT_EQ(AttrAt(24, 3), 0x70);
  EXPECT_EQ(RowText(24, 74, 74), "X");
  EXPECT_EQ(AttrAt(24, 74), 0xF0);
  EXPECT_EQ(RowText(25, 1, 1), "A");

  // Without error correction there is no "E"; other drop files show no flag.
  Caller.LocalMode = 0;
  Caller.ErrorCorrected = 0;
  Caller.ConnectSpeed = "14400";
  Caller.DropFileType = 4;
  DrawStatusLine();
  EXPECT_EQ(RowText(24, 1, 21), "12(14400) JOHN SMITH ");
  EXPECT_EQ(RowText(24, 74, 74), " ");
  EXPECT_EQ(AttrAt(24, 74), 0x70);
}

// A one-digit count gets a blank on each side, longer ones get none, and thousands are parted by a
// comma. What follows therefore shifts with the width of the count.
TEST_F(StatusLineTest, TimesOnFormats) {
  struct Case {
    int count;
    std::string shown;
  } cases[] = {{7, " 7 "}, {0, " 0 "}, {42, "42"}, {512, "512"}, {1234, "1,234"},
               {12345, "12,345"}};
  for (const auto& c : cases) {
    Caller.TimesOn = static_cast<int16_t>(c.count);
    DrawStatusLine();
    const std::string field = "Times On=" + c.shown + "  Up:Dn=3:12";
    EXPECT_EQ(RowText(25, 27, 26 + static_cast<int>(field.size())), field) << c.count;
  }
}

// With 3 uploads the counts end in column 50 and the name starts after two blanks, in 53. With 33
// it starts in 54. With 333 it would fill 55-59 and touch the help text in 60, so it is left out.
TEST_F(StatusLineTest, CallersCharacterSetWhereTheCountsLeaveRoom) {
  struct Case {
    int16_t utf8;
    int16_t local;
    int32_t uploads;
    std::string columns_53_to_59;
  } cases[] = {
      {1, 0, 3, "UTF-8  "},
      {0, 0, 3, "CP437  "},
      {1, 0, 33, " UTF-8 "},   // two after the counts, which end in column 51
      {1, 0, 333, "       "},   // no room before the help
      {1, 1, 3, "       "},       // a local call has no caller's terminal
  };
  for (const auto& c : cases) {
    Call.CallerUtf8 = c.utf8;
    Caller.LocalMode = c.local;
    Caller.Uploads = c.uploads;
    DrawStatusLine();
    EXPECT_EQ(RowText(25, 53, 59).substr(0, 7), c.columns_53_to_59.substr(0, 7)) << c.uploads;
  }
  Call.CallerUtf8 = 0;
}

// Both numbers are right-aligned in columns 70-73. The clock stands at minute 1264, so a logon at
// minute 264 gives 1000, which takes all four columns.
TEST_F(StatusLineTest, NumbersEndInColumn73) {
  struct Case {
    int logonMinute;
    std::string used;  // columns 70-73
  } cases[] = {{21 * 60 + 4, "   0"}, {21 * 60 - 1, "   5"}, {20 * 60 + 4, "  60"},
               {264, "1000"}, {1264 - 999, " 999"}};
  for (const auto& c : cases) {
    Caller.LogonMinute = static_cast<int16_t>(c.logonMinute);
    DrawStatusLine();
    EXPECT_EQ(RowText(24, 70, 73), c.used) << c.logonMinute;
  }
  // 1100 less the 4 minutes in the door is 1096.
  Caller.TimeLeftMinutes = 1100;
  DrawStatusLine();
  EXPECT_EQ(RowText(25, 70, 73), "1096");
}

TEST_F(StatusLineTest, TimeAccountingAcrossMidnight) {
  // Door started at 23:50 with 30 minutes left; the clock now says 00:10.
  SetFakeClock(DateTime{1995, 3, 16, 0, 10, 0});
  // The clock is at minute 10 and the start at 1430: 10 - 1430 + 1440 = 20 minutes in the door.
  Status.DoorStartMinute = 23 * 60 + 50;
  Caller.LogonMinute = 23 * 60 + 40;
  Caller.TimeLeftMinutes = 30;
  DrawStatusLine();
  EXPECT_EQ(Status.MinutesInDoor, 20);
  EXPECT_EQ(Caller.TimeLeft, 10);
  EXPECT_EQ(Caller.MinutesUsed, 30);
  EXPECT_EQ(RowText(25, 72, 79), "10 00:10");

  // Logged on before midnight, door started after it.
  Status.DoorStartMinute = 5;
  // The logon still lies before midnight although the clock is now past the door's start: 10 -
  // 1420 + 1440 = 30 used, but only 10 - 5 = 5 in the door.
  DrawStatusLine();
  EXPECT_EQ(Caller.MinutesUsed, 30);
  EXPECT_EQ(Status.MinutesInDoor, 5);
}

TEST_F(StatusLineTest, TimeLeftNeverBelowZeroAndSysopAdjustments) {
  // The adjustment is subtracted, so a negative one adds time: 60 - 4 + 15 = 71. With 100 the
  // result would be -44 and is held at 0.
  Caller.SysopTimeAdjust = -15;  // three Up arrows
  UpdateTimeAccounting();
  EXPECT_EQ(Caller.TimeLeft, 71);
  Caller.SysopTimeAdjust = 100;
  UpdateTimeAccounting();
  EXPECT_EQ(Caller.TimeLeft, 0);
  Caller.SysopTimeAdjust = 56;  // exactly nothing left
  UpdateTimeAccounting();
  EXPECT_EQ(Caller.TimeLeft, 0);
}

// The door name is centred by its length unless the user name reaches too far. In the last case
// the centre would be (79 - 7) / 2 = 36, inside the user name, so the door name moves to 43.
TEST_F(StatusLineTest, DoorNameCentredOrAfterTheName) {
  struct Case {
    std::string user;
    std::string door;
    int column;
  } cases[] = {
      {"JOHN SMITH", "Zarkane 1.0", 34},  // (79 - 11) / 2
      {"JOHN SMITH", "Zarkane 1.01", 34},  // 33.5 goes to the even column
      {"JOHN SMITH", "Zarkane 1.0ab", 33},  // 33 exactly
      {"A VERY LONG CALLER NAME INDEED", "Zarkane", 43},  // name ends in 40: 41 + 2
  };
  for (const auto& c : cases) {
    Caller.UserName = c.user;
    DoorName = c.door;
    DoorVersion = "";
    DrawStatusLine();
    EXPECT_EQ(RowText(24, c.column, c.column + static_cast<int>(c.door.size()) - 1), c.door)
        << c.door;
    // A blank just before the column shows that the text starts there and not earlier.
    EXPECT_EQ(RowText(24, c.column - 1, c.column - 1), " ") << c.door;
  }
}

TEST_F(StatusLineTest, ALongUserNameIsCutBeforeTheDoorName) {
  Caller.ConnectSpeed = "38400";
  // The name starts in column 12, after "3 (38400E) ", and may run to column 55, so 44 of its 60
  // letters are shown.
  Caller.UserName = std::string(60, 'N');
  Caller.LogonTime = "20:15";
  DoorName = "Zarkane ";
  DoorVersion = "6.0";
  DrawStatusLine();
  // The door name (11 characters) ends in column 68, two after the name.
  EXPECT_EQ(RowText(24, 58, 68), "Zarkane 6.0");
  EXPECT_EQ(RowText(24, 55, 57), "N  ");
  EXPECT_EQ(RowText(24, 69, 69), " ") << RowText(24);
  EXPECT_EQ(RowText(24, 75, 79), "20:15");
  Caller.UserName = "SHORT NAME";
  DrawStatusLine();
  EXPECT_NE(RowText(24).find(") SHORT NAME "), std::string::npos) << RowText(24);
  // A door name too long for the row is cut instead, and the name keeps a
  // field of its own.
  Caller.UserName = "JOHN SMITH";
  DoorName = std::string(90, 'D');
  // The user name ends in column 21 and two blanks follow, so the door name gets columns 24-68.
  // The logon time in column 75 must stay whole.
  DrawStatusLine();
  EXPECT_NE(RowText(24).find(") JOHN SMITH  DDD"), std::string::npos) << RowText(24);
  EXPECT_EQ(RowText(24, 68, 69), "D ");
  EXPECT_EQ(RowText(24, 75, 79), "20:15");
}

TEST_F(StatusLineTest, HelpLineTogglesAndShowsTheKeys) {
  // Flags of -1 show as Y and 0 as N in the brackets of row 25.
  Caller.PrinterOn = -1;
  Caller.PageBell = 0;
  Caller.CallerAlarm = -1;
  DrawStatusLine();
  const std::string status24 = RowText(24);
  DrawHelpLine();
  EXPECT_TRUE(Status.HelpShown);
  // Bytes 0x18 to 0x1B are the CP437 arrows up, down, right and left.
  EXPECT_EQ(RowText(24), Row({{1, "3  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level"
                                  "     \x1b = Subtract Level "}}));
  EXPECT_EQ(RowText(25), Row({{1, "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  "
                                  "F9=Display  F10=Chat"}}));
  EXPECT_EQ(AttrAt(24, 1), 0x4E);
  EXPECT_EQ(AttrAt(24, 5), 0x70);
  // The second call draws the status line again, so row 24 must match the copy taken before the
  // first.
  DrawHelpLine();
  EXPECT_FALSE(Status.HelpShown);
  EXPECT_EQ(RowText(24), status24);

  // Drop file type 2 adds the ALT-N and ALT-X keys, and the arrow labels are shortened to fit
  // beside them.
  Caller.DropFileType = 2;
  DrawHelpLine();
  EXPECT_EQ(RowText(24), Row({{1, "3 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   "
                                  "\x1a = Level+   \x1b = Level-"}}));
  DrawStatusLine();  // any redraw of the status line clears the help flag
  EXPECT_FALSE(Status.HelpShown);
}

TEST_F(StatusLineTest, WithoutLocalDisplayOnlyTheAccountingRuns) {
  Caller.LocalDisplay = 0;
  DrawStatusLine();
  EXPECT_EQ(Caller.TimeLeft, 56);
  EXPECT_EQ(RowText(24), std::string(80, ' '));
  // The flag flips even though nothing is drawn, so the toggle keeps its state without a local
  // display.
  DrawHelpLine();
  EXPECT_TRUE(Status.HelpShown);
  EXPECT_EQ(RowText(24), std::string(80, ' '));
}

// The simulated clock stands at 21:04:33. Zero and negative waits return without moving it, and a
// wait of 3 seconds moves both the time of day and the millisecond count.
TEST_F(StatusLineTest, ClockSecondsAndWaits) {
  EXPECT_EQ(ClockSeconds(), 21 * 3600 + 4 * 60 + 33);
  EXPECT_EQ(MinuteOfDay(), 21 * 60 + 4);
  const int64_t before = MonotonicMilliseconds();
  WaitSeconds(0);
  WaitSeconds(-4);
  EXPECT_EQ(MonotonicMilliseconds(), before);
  WaitSeconds(3);
  EXPECT_EQ(MonotonicMilliseconds() - before, 3000);
  EXPECT_EQ(ClockSeconds(), 21 * 3600 + 4 * 60 + 36);
}

}  // namespace
