// CALLINFO.BBS, DORINFOx.DEF, SFDOORS.DAT, TRIBBS.SYS, USERINFO.DAT and
// GTUSER.BBS: fixtures written from their layouts.
#include <gtest/gtest.h>

#include "dropfiles/read_drop_file.h"
#include "dropfiles/write_drop_file.h"
#include "testsupport/drop_test_support.h"
#include "testsupport/simulated_clock.h"

using namespace droptest;

namespace {

// Most tests go through a pair of helpers: Read writes a fixture and loads it, and WrittenBack
// saves the caller record and returns the file's lines. Read does not clear the caller record, so
// a test that reads twice calls ResetCallerRecord in between.
class TextDropFileTest : public DropFileTest {
 protected:
  // The return type is void because ASSERT_TRUE needs it. A failed assertion leaves this helper
  // but not the test that called it.
  void Read(const std::string& name, const std::vector<std::string>& lines) {
    WriteLines(name, lines);
    outcome_ = ReadDrop(Path(name));
    ASSERT_TRUE(outcome_);
    // The writers take the minutes from TimeLeft. Without the copy a plain round trip would not
    // return the time that was read.
    Caller.TimeLeft = Caller.TimeLeftMinutes;
  }
  DropReadOutcome outcome_;
  // Splits strictly at CR LF, so a bare LF or a last line without its ending fails the test.
  // "A\r\nB\r\n" gives two lines, with no empty third one.
  std::vector<std::string> WrittenBack(const std::string& name) {
    EXPECT_TRUE(WriteBack());
    std::string bytes = Slurp(Path(name));
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t end = bytes.find("\r\n", pos);
      if (end == std::string::npos) {
        ADD_FAILURE() << "a line without CR LF";
        break;
      }
      lines.push_back(bytes.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }
};

// ---- CALLINFO.BBS ----

std::vector<std::string> CallInfo() {
  return {"JANE DOE", "3",        "SOCORRO, NM", "50",        "45",       "COLOR",
          "PW",       "17",       "12",          "X10",       "20:15 ON", "A,B",
          "2",        "2048",     "300",         "70000",     "555-0100", "03/14/95 ago",
          "N",        "Z",        "031095",      "88",        "23",       "K24",
          "6",        "9",        "K27",         "REMOTE",    "COM2",     "01/02/70",
          "38400",    "K32",      "V.42 MNP",    "K34",       "3",        "K36"};
}

TEST_F(TextDropFileTest, CallInfoReadsItsLines) {
  Read("CALLINFO.BBS", CallInfo());
  EXPECT_EQ(Caller.DropFileType, 4);
  EXPECT_EQ(Caller.UserName, "JANE DOE");
  EXPECT_EQ(Caller.ConnectSpeed, "9600");
  EXPECT_EQ(Caller.SecurityLevel, 50);
  EXPECT_EQ(Caller.TimeLeftMinutes, 45);
  EXPECT_EQ(Caller.ColourAllowed, -1);
  EXPECT_EQ(Caller.MinutesUsed, 12);
  EXPECT_EQ(Caller.LogonTime, "20:15");
  EXPECT_EQ(Caller.LogonMinute, 20 * 60 + 15);
  EXPECT_EQ(Caller.LastDateOn, "03-14-95");
  // 70000 does not fit in 16 bits, so the kept line must not pass through a 16-bit number.
  EXPECT_EQ(Caller.KeptLines.at(16), "70000");
  EXPECT_EQ(Caller.TimesOn, 88);
  EXPECT_EQ(Caller.ComPortText, "COM2");
  EXPECT_EQ(Caller.ComPort, 2);
  EXPECT_EQ(Caller.BirthDate, "01/02/70");
  EXPECT_EQ(Caller.PortSpeed, "38400");
  EXPECT_EQ(Caller.ErrorCorrected, -1);
  EXPECT_EQ(Caller.NodeNumber, 3);
  EXPECT_EQ(Caller.LocalDisplay, -1);
}

// The codes do not follow the order of the speeds: 0 is 2400 and 1 is 300. An unknown code such as
// 6 is taken as the speed itself, which lets it go back unchanged.
TEST_F(TextDropFileTest, CallInfoSpeedCodes) {
  struct Case {
    const char* code;
    const char* speed;
  } cases[] = {{"0", "2400"}, {"1", "300"}, {"4", "19200"}, {"5", "LOCAL"}, {"6", "6"}};
  for (const auto& c : cases) {
    ResetCallerRecord();
    auto lines = CallInfo();
    lines[1] = c.code;
    Read("CALLINFO.BBS", lines);
    EXPECT_EQ(Caller.ConnectSpeed, c.speed) << c.code;
    // ... and the same code goes back.
    EXPECT_EQ(WrittenBack("CALLINFO.BBS")[1], c.code);
  }
}

TEST_F(TextDropFileTest, CallInfoLocalLineAndShortFile) {
  auto lines = CallInfo();
  lines[27] = "local";
  Read("CALLINFO.BBS", lines);
  EXPECT_EQ(Caller.ConnectSpeed, "LOCAL");

  ResetCallerRecord();
  lines = CallInfo();
  lines.resize(30);  // an older BBS stops after the birth date
  Read("CALLINFO.BBS", lines);
  // Lines past the end of the file leave defaults: node 1, no port speed, no error correction, and
  // no kept entry at all.
  EXPECT_EQ(Caller.NodeNumber, 1);
  EXPECT_EQ(Caller.PortSpeed, "");
  EXPECT_EQ(Caller.ErrorCorrected, 0);
  EXPECT_EQ(Caller.KeptLines.count(32), 0u);
}

TEST_F(TextDropFileTest, CallInfoRoundTripAndChangedFields) {
  Read("CALLINFO.BBS", CallInfo());
  EXPECT_EQ(WrittenBack("CALLINFO.BBS"), CallInfo());
  Caller.TimeLeft = 7;
  Caller.SecurityLevel = 60;
  Caller.DefaultProtocol = "X";
  auto written = WrittenBack("CALLINFO.BBS");
  EXPECT_EQ(written[4], "7");
  EXPECT_EQ(written[3], "60");
  EXPECT_EQ(written[19], "X");
}

// ---- DORINFOx.DEF ----

std::vector<std::string> DorInfo() {
  return {"UFO BOARD", "FOX", "MULDER", "COM2", "14400 BAUD,N,8,1", " 0", "DANA",
          "SCULLY",    "WASHINGTON, DC", "1", "10", "30", "-1"};
}

// The file has no line for the node, the logon time or the number of calls. The 3 comes from the
// file name, 21:04 from the test clock, and the calls and the last date are fixed values.
TEST_F(TextDropFileTest, DorInfoReadsItsLinesAndTheNodeFromTheName) {
  Read("DORINFO3.DEF", DorInfo());
  EXPECT_EQ(Caller.DropFileType, 6);
  EXPECT_EQ(Caller.ComPort, 2);
  // One line serves both speeds: the number in front of the first blank of "14400 BAUD,N,8,1".
  EXPECT_EQ(Caller.ConnectSpeed, "14400");
  EXPECT_EQ(Caller.PortSpeed, "14400");
  EXPECT_EQ(Caller.NetworkText, "0");
  EXPECT_EQ(Caller.UserName, "DANA SCULLY");
  EXPECT_EQ(Caller.LastName, "SCULLY");
  EXPECT_EQ(Caller.City, "WASHINGTON, DC");
  EXPECT_EQ(Caller.ColourAllowed, -1);
  EXPECT_EQ(Caller.SecurityLevel, 10);
  EXPECT_EQ(Caller.TimeLeftMinutes, 30);
  EXPECT_EQ(Caller.NodeNumber, 3);
  EXPECT_EQ(Caller.LocalDisplay, -1);
  EXPECT_EQ(Caller.LogonTime, "21:04");
  EXPECT_EQ(Caller.TimesOn, 1);
  EXPECT_EQ(Caller.LastDateOn, "01-01-80");
}

// Covers lower case and two digits. A name with a letter in place of the number falls back to node
// 1.
TEST_F(TextDropFileTest, DorInfoNodeNumbers) {
  struct Case {
    const char* name;
    int16_t node;
  } cases[] = {{"DORINFO1.DEF", 1}, {"dorinfo7.def", 7}, {"DORINFO12.DEF", 12}, {"DORINFOA.DEF", 1}};
  for (const auto& c : cases) {
    ResetCallerRecord();
    Read(c.name, DorInfo());
    EXPECT_EQ(Caller.NodeNumber, c.node) << c.name;
  }
}

TEST_F(TextDropFileTest, DorInfoCom0AndSpeedWithoutBlank) {
  auto lines = DorInfo();
  lines[3] = "COM0";
  lines[4] = "0 BAUD,N,8,1";
  Read("DORINFO1.DEF", lines);
  EXPECT_EQ(Caller.ComPort, 0);
  EXPECT_EQ(Caller.ConnectSpeed, "LOCAL");

  ResetCallerRecord();
  // A value placed before the read shows that a speed line without a blank leaves the field alone
  // instead of emptying it.
  Caller.ConnectSpeed = "BEFORE";
  lines = DorInfo();
  lines[4] = "14400";
  WriteLines("DORINFO1.DEF", lines);
  ASSERT_TRUE(ReadDrop(Path("DORINFO1.DEF")));
  EXPECT_EQ(Caller.ConnectSpeed, "BEFORE");
}

TEST_F(TextDropFileTest, DorInfoWriteBack) {
  Read("DORINFO1.DEF", DorInfo());
  auto expected = DorInfo();
  expected[5] = "0";     // lines are read trimmed
  expected[10] = " 10";  // the numbers keep the number printer's leading blank
  expected[11] = " 30";
  EXPECT_EQ(WrittenBack("DORINFO1.DEF"), expected);

  // A local run: COM0, and without line 13 the file has 12 lines.
  ResetCallerRecord();
  auto lines = DorInfo();
  lines.resize(12);
  Read("DORINFO1.DEF", lines);
  Caller.LocalMode = 1;
  auto written = WrittenBack("DORINFO1.DEF");
  ASSERT_EQ(written.size(), 12u);
  EXPECT_EQ(written[3], "COM0");
  EXPECT_EQ(written[10], " 10");
}

// ---- SFDOORS.DAT ----

std::vector<std::string> SfDoors() {
  return {"12",    "TRAVIS WALTON", "PW",    "TRAVIS", "2400", "1",     "55",   "100000",
          "K9",    "TRUE",          "80",    "4",      "9",    "90",    "33000", "30",
          "K17",   "K18",           "K19",   "K20",    "FALSE", "K22",  "K23",  "2",
          "70000", "1",             "2000",  "150",    "400",  "800",   "555-0199", "SNOWFLAKE, AZ",
          "K33"};
}

TEST_F(TextDropFileTest, SfDoorsReadsItsLines) {
  Read("SFDOORS.DAT", SfDoors());
  EXPECT_EQ(Caller.DropFileType, 7);
  EXPECT_EQ(Caller.UserRecordNumber, 12);
  EXPECT_EQ(Caller.UserName, "TRAVIS WALTON");
  EXPECT_EQ(Caller.FirstName, "TRAVIS");
  EXPECT_EQ(Caller.ConnectSpeed, "2400");
  EXPECT_EQ(Caller.ComPort, 1);
  EXPECT_EQ(Caller.TimeLeftMinutes, 55);
  EXPECT_EQ(Caller.AnsiGraphics, -1);
  EXPECT_EQ(Caller.ColourAllowed, -1);
  EXPECT_EQ(Caller.SecurityLevel, 80);
  EXPECT_EQ(Caller.DailyTimeLimit, 90);
  EXPECT_EQ(Caller.LogonTime, "9:10");  // 33000 seconds after midnight
  EXPECT_EQ(Caller.LogonMinute, 21 * 60 + 4);  // stays the clock's
  EXPECT_EQ(Caller.ErrorCorrected, 0);
  EXPECT_EQ(Caller.NodeNumber, 2);
  EXPECT_EQ(Caller.TotalDownloadK, 800);
  EXPECT_EQ(Caller.City, "SNOWFLAKE, AZ");
  // The file has no date of the last call, so the reader puts in today's.
  EXPECT_EQ(Caller.LastDateOn, "03-15-95");
  EXPECT_EQ(Caller.TimesOn, 1);
  EXPECT_EQ(Caller.LocalDisplay, -1);
}

// The smallest inputs: second 0 gives "0:0" without leading zeros, speed 0 means local, and "true"
// counts in lower case too.
TEST_F(TextDropFileTest, SfDoorsEdgeCases) {
  auto lines = SfDoors();
  lines[14] = "0";
  lines[4] = "0";
  lines[20] = "true";
  Read("SFDOORS.DAT", lines);
  EXPECT_EQ(Caller.LogonTime, "0:0");
  EXPECT_EQ(Caller.ConnectSpeed, "LOCAL");
  EXPECT_EQ(Caller.ErrorCorrected, 1);
}

TEST_F(TextDropFileTest, SfDoorsWriteBack) {
  Read("SFDOORS.DAT", SfDoors());
  EXPECT_EQ(WrittenBack("SFDOORS.DAT"), SfDoors());  // line 16 held 30 and gets 30 back

  ResetCallerRecord();
  auto lines = SfDoors();
  lines.resize(32);
  lines[4] = "0";
  Read("SFDOORS.DAT", lines);
  Caller.ErrorCorrected = 1;
  auto written = WrittenBack("SFDOORS.DAT");
  ASSERT_EQ(written.size(), 32u);
  EXPECT_EQ(written[4], "0");
  EXPECT_EQ(written[20], "TRUE");
}

// ---- TRIBBS.SYS ----

std::vector<std::string> TriBbs() {
  // The blanks around some values are there to show which lines the reader trims and which it
  // takes whole.
  return {"7",  "BETTY HILL", "PW ", "25", " N ", " Y", "40", "555-0161", "PORTSMOUTH, NH",
          "06/28/19", "4", "3", "0", "0", "K15", "Y ", "UFO BOARD ", "  Sysop Jones  "};
}

TEST_F(TextDropFileTest, TriBbsReadsLinesAsTheyAre) {
  Read("TRIBBS.SYS", TriBbs());
  EXPECT_EQ(Caller.DropFileType, 10);
  EXPECT_EQ(Caller.UserRecordNumber, 7);
  EXPECT_EQ(Caller.UserName, "BETTY HILL");
  EXPECT_EQ(Caller.FirstName, "BETTY");
  EXPECT_EQ(Caller.Password, "PW ");  // not trimmed
  EXPECT_EQ(Caller.ExpertMode, "N");
  EXPECT_EQ(Caller.AnsiGraphics, -1);
  EXPECT_EQ(Caller.NodeNumber, 4);
  EXPECT_EQ(Caller.ComPort, 3);
  EXPECT_EQ(Caller.ConnectSpeed, "LOCAL");
  EXPECT_EQ(Caller.PortSpeed, "LOCAL");
  EXPECT_EQ(Caller.ErrorCorrected, -1);
  EXPECT_EQ(Caller.KeptLines.at(17), "UFO BOARD ");
  EXPECT_EQ(Caller.KeptLines.at(18), "Sysop Jones");
  // The sysop's name is what the call learns beyond the caller.
  EXPECT_EQ(outcome_.sysop_first_name, "Sysop");
  EXPECT_EQ(outcome_.sysop_last_name, "Jones");
  EXPECT_EQ(Caller.LastDateOn, "01-01-80");
}

// Four lines change; everything else has to return as it was, including the trailing blanks of the
// password and the board's name.
TEST_F(TextDropFileTest, TriBbsWriteBack) {
  Read("TRIBBS.SYS", TriBbs());
  auto expected = TriBbs();
  expected[4] = "N";             // expert mode was trimmed
  expected[5] = "Y";             // flags go back as Y/N
  expected[15] = "Y";
  expected[17] = "Sysop Jones";  // the sysop's name was trimmed
  EXPECT_EQ(WrittenBack("TRIBBS.SYS"), expected);
}

// The door's Quit clears AnsiGraphics for its plain farewell; the BBS gets
// the caller's setting from before.
TEST_F(TextDropFileTest, TriBbsLineSixIsTheCallersAnsiSettingAfterQuit) {
  // Every pairing of the line as read with the setting at Quit. The expected letter follows the
  // setting at Quit, not the line.
  struct Case { const char* line6; int16_t at_quit; const char* written; } cases[] = {
      {" Y", -1, "Y"}, {" Y", 0, "N"}, {"N", -1, "Y"}, {"N", 0, "N"}};
  for (const auto& c : cases) {
    ResetCallerRecord();
    auto lines = TriBbs();
    lines[5] = c.line6;
    Read("TRIBBS.SYS", lines);
    Caller.AnsiGraphics = c.at_quit;
    // Saved before it is cleared, in the order Quit uses. A writer that looked at AnsiGraphics
    // itself would give "N" in all four cases.
    Caller.AnsiGraphicsBeforeQuit = Caller.AnsiGraphics;
    Caller.AnsiGraphics = 0;
    EXPECT_EQ(WrittenBack("TRIBBS.SYS")[5], c.written) << c.line6 << " " << c.at_quit;
  }
}

// ---- USERINFO.DAT over DOOR.SYS ----

TEST_F(TextDropFileTest, UserInfoReadsDoorSysFirstThenOverrides) {
  std::vector<std::string> door(52);
  door[0] = "COM1:";
  door[1] = "2400";
  door[9] = "FROM DOORSYS";
  door[14] = "20";
  door[32] = "C:\\";
  door[33] = "C:\\";
  // The lower-case name checks that DOOR.SYS is found case-blind next to USERINFO.DAT.
  WriteLines("door.sys", door);
  std::vector<std::string> info = {"BARNEY HILL", "9600", "K3", "Y", "Y", "22:30:00", "K7",
                                   "25",          "K9",   "011", "12", "K12", "13", "K14",
                                   "BARN",        "K16",  "70000", "80000", " 010195 "};
  Read("USERINFO.DAT", info);
  EXPECT_EQ(Caller.DropFileType, 8);
  EXPECT_EQ(Caller.SecurityLevel, 20);  // from DOOR.SYS
  EXPECT_EQ(Caller.UserName, "BARNEY HILL");
  EXPECT_EQ(Caller.ConnectSpeed, "9600");
  EXPECT_EQ(Caller.ErrorCorrected, 1);
  EXPECT_EQ(Caller.LogonTime, "22:30");
  EXPECT_EQ(Caller.TimeLeftMinutes, 25);
  EXPECT_EQ(Caller.Alias, "BARN");
  EXPECT_EQ(Caller.LastNewFilesScan, "010195");
  EXPECT_EQ(Caller.KeptLines.count(33), 0u);  // DOOR.SYS's kept lines are not USERINFO's

  auto expected = info;
  expected[9] = "11";
  expected[18] = "010195";
  EXPECT_EQ(WrittenBack("USERINFO.DAT"), expected);
  EXPECT_EQ(Slurp(Path("door.sys")), Joined(door));  // DOOR.SYS is not written
}

// DOOR.SYS is opened first, so its absence is reported with its own location 30, not the 75 of
// USERINFO.DAT.
TEST_F(TextDropFileTest, UserInfoWithoutDoorSysFailsAtTheDoorSysLocation) {
  WriteLines("USERINFO.DAT", {"X"});
  DoorError e = ReadError(Path("USERINFO.DAT"));
  EXPECT_EQ(e.number(), 53);
  EXPECT_EQ(e.line(), 30);
}

// ---- GTUSER.BBS ----

TEST_F(TextDropFileTest, GtUserSplitsItsLine) {
  // class first last ? speed graphics date (b7 from b6+2) left allowed ... time
  Read("GTUSER.BBS", {"5 BOB LAZAR X 9600,2400 ANSI 03-01-95 40 60 20:34"});
  EXPECT_EQ(Caller.DropFileType, 9);
  EXPECT_EQ(Caller.SecurityLevel, 57);
  EXPECT_EQ(Caller.FirstName, "BOB");
  EXPECT_EQ(Caller.LastName, "LAZAR");
  EXPECT_EQ(Caller.UserName, "BOB LAZAR");
  EXPECT_EQ(Caller.PortSpeed, "9600");
  EXPECT_EQ(Caller.ConnectSpeed, "2400");
  EXPECT_EQ(Caller.ColourAllowed, -1);
  EXPECT_EQ(Caller.LastDateOn, "03-01-95");
  EXPECT_EQ(Caller.LogonTime, "20:34");
  EXPECT_EQ(Caller.TimeLeftMinutes, 40 - 30);  // 30 minutes since 20:34
  EXPECT_EQ(Caller.LocalDisplay, -1);
}

// The levels run downwards without a gap: digits give 62 to 53, capitals 52 to 27 and small
// letters 26 to 1, so case matters. Any other character gives 63.
TEST_F(TextDropFileTest, GtUserSecurityFromTheFirstCharacter) {
  struct Case {
    const char* first;
    int32_t level;
  } cases[] = {{"0", 62}, {"5", 57}, {"9", 53}, {"A", 52}, {"Z", 27},
               {"a", 26}, {"z", 1},  {"#", 63}};
  for (const auto& c : cases) {
    ResetCallerRecord();
    Read("GTUSER.BBS", {std::string(c.first) + " A B C LOCAL TTY 01-01-95 10 20 21:00"});
    EXPECT_EQ(Caller.SecurityLevel, c.level) << c.first;
    EXPECT_EQ(Caller.ConnectSpeed, "LOCAL");
    EXPECT_EQ(Caller.ColourAllowed, 0);
  }
}

// The date's end (b7) is looked for from the second character after b6, so
// a second blank there belongs to the date field instead of ending it.
TEST_F(TextDropFileTest, GtUserDateBlankIsSearchedFromTheSecondCharacter) {
  // Ending the date at the second blank would leave it empty and shift the minutes and the logon
  // time by one field.
  Read("GTUSER.BBS", {"5 BOB LAZAR X 2400 ANSI  03-01-95 40 60 20:34"});
  EXPECT_EQ(Caller.LastDateOn, "03-01-95");
  EXPECT_EQ(Caller.TimeLeftMinutes, 40 - 30);
  EXPECT_EQ(Caller.LogonTime, "20:34");
}

// Logon at 23:50 with the clock at 0:10 must count as 20 minutes, not as a negative span. The
// smaller limit, 60, then leaves 40.
TEST_F(TextDropFileTest, GtUserEdgeCases) {
  // ";" as last name; logged on before midnight; the smaller of the minutes.
  SetFakeClock([] {
    DateTime t = TestNow();
    t.hour = 0;
    t.minute = 10;
    return t;
  }());
  Read("GTUSER.BBS", {"A ANN ; C 2400 ANSI 01-01-95 90 60 23:50"});
  // The ";" turns into a blank behind the one that separates the names, hence two at the end.
  EXPECT_EQ(Caller.UserName, "ANN  ");
  EXPECT_EQ(Caller.TimeLeftMinutes, 60 - 20);

  // A short line never reads outside itself.
  ResetCallerRecord();
  Read("GTUSER.BBS", {"5 ONLY"});
  EXPECT_EQ(Caller.FirstName, "ONLY");
  EXPECT_EQ(Caller.LastName, "");
  ResetCallerRecord();
  // An empty line has no first character and gets the level of an unknown one, 63.
  Read("GTUSER.BBS", {""});
  EXPECT_EQ(Caller.SecurityLevel, 63);
  EXPECT_TRUE(WriteBack());  // never written back
}

// No file exists yet, so each reader fails with error 53 at the location that belongs to it.
TEST_F(TextDropFileTest, MissingFilesReportTheirReadersLocation) {
  struct Case {
    const char* name;
    int location;
  } cases[] = {{"CALLINFO.BBS", 20}, {"DORINFO1.DEF", 40}, {"GTUSER.BBS", 45},
               {"PCBOARD.SYS", 50},  {"TRIBBS.SYS", 73},   {"SFDOORS.DAT", 120},
               {"USERS.SYS", 60}};
  for (const auto& c : cases) {
    DoorError e = ReadError(Path(c.name));
    EXPECT_EQ(e.number(), 53) << c.name;
    EXPECT_EQ(e.line(), c.location) << c.name;
  }
  // A DOOR.SYS of one line is enough to get past the first step of the USERINFO.DAT reader. The
  // next failure is then the missing USERINFO.DAT itself, at 75.
  WriteLines("DOOR.SYS", {"COM1:"});
  DoorError e = ReadError(Path("USERINFO.DAT"));
  EXPECT_EQ(e.line(), 75);
}

// The name is matched at the end of the path without regard to case or to the kind of slash, and
// the files need not exist. An unknown name has type 0.
TEST_F(TextDropFileTest, UnknownNamesChooseNoReader) {
  EXPECT_FALSE(ReadDrop(Path("EXITINFO.BBS")));
  EXPECT_EQ(DropFileTypeFor("C:\\PCB\\PCBOARD.SYS"), 1);
  EXPECT_EQ(DropFileTypeFor("/bbs/users.sys"), 2);
  EXPECT_EQ(DropFileTypeFor("/bbs/door.sys"), 3);
  EXPECT_EQ(DropFileTypeFor("/bbs/x/dorinfo1.def"), 6);
  EXPECT_EQ(DropFileTypeFor("/bbs/x/DORINFO12.DEF"), 6);
  EXPECT_EQ(DropFileTypeFor("/bbs/tribbs.sys"), 10);
  EXPECT_EQ(DropFileTypeFor("/bbs/door32.sys"), 11);
  EXPECT_EQ(DropFileTypeFor("/bbs/chain.txt"), 12);
  EXPECT_EQ(DropFileTypeFor("/bbs/door.cfg"), 0);
  // The writer goes by the type number, not by a path: 13 is unknown and refused. Type 5 is
  // accepted, although no reader's name selects it.
  Caller.DropFileType = 13;
  EXPECT_FALSE(WriteBack());
  Caller.DropFileType = 5;
  EXPECT_TRUE(WriteBack());
}

}  // namespace
