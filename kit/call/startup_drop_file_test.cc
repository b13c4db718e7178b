// Start-up acting on what a drop-file reader found: the notice, the error
// trap's banner and log lines with the reader's location code, the silent
// end of a PCBoard call without a connect speed.
#include <unistd.h>

#include <gtest/gtest.h>

#include "dropfiles/read_drop_file.h"
#include "kit/call/startup.h"
#include "kit/output/program_exit.h"
#include "kit/output/report_error.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "testsupport/call_reset.h"
#include "testsupport/drop_test_support.h"

using namespace droptest;

namespace {

// The characters of one local-screen row, trailing blanks removed.
std::string ScreenRow(int row) {
  // The columns of GetCell count from 1, while positions in the returned string count from 0, so
  // screen column 20 is index 19 in the tests below.
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(Screen().GetCell(row, c).ch);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Each test runs with a fresh call state and with the scratch directory as its working directory.
// The call is reset on both sides, so that neither an earlier test nor a later one sees this one's
// caller, paths or screen.
class StartUpDropFileTest : public DropFileTest {
 protected:
  void SetUp() override {
    ResetCall();
    DropFileTest::SetUp();
    // An end of the program arrives as a ProgramEnded exception, which TrappedRead turns into a
    // status the test can compare.
    SetEndProgramThrows(true);
    // The old directory must be stored before the change, because TearDown goes back to it.
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // Leaves the scratch directory before the base class tears down, so the process does not stand
    // in a directory that is being given up.
    EXPECT_EQ(chdir(cwd_), 0);
    DropFileTest::TearDown();
    ResetCall();
  }
  // The exit status of a read acted on under the program-wide trap; -1 when
  // the call went on.
  int TrappedRead(const std::string& name) {
    // The read happens inside the trapped function too, so an error raised by the reader and one
    // raised by ActOnDropFile take the same way to the banner and the logs.
    try {
      RunTrapped([&] { ActOnDropFile(ReadDropFile(Path(name))); });
    } catch (const ProgramEnded& e) {
      return e.status;
    }
    return -1;
  }
  char cwd_[4096] = {};
};

TEST_F(StartUpDropFileTest, MissingAndOverflowingDropFilesAreLoggedWithTheReadersLocation) {
  // Three cases lack their file and expect error 53. The fourth has its file, but the 99999 in its
  // twelfth line is too large and gives error 6. SFDOORS.DAT has location 120, outside 10-70, so
  // LocalMode stays 0 there.
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // empty: the file is missing
    const char* log_start;
    int16_t local_after;  // the codes 10-70 make the run local for the banner
    const char* run_log;  // the end of the ZARK.LOG line
  } cases[] = {
      {"DOOR.SYS", {}, "Hexwerk: ERROR #  53  in Line 30  ON 03-15-1995 AT ", 1, "error 53 File not found: "},
      {"CALLINFO.BBS", {}, "Hexwerk: ERROR #  53  in Line 20  ON ", 1, "error 53 File not found: "},
      {"SFDOORS.DAT", {}, "Hexwerk: ERROR #  53  in Line 120  ON ", 0, "error 53 File not found: "},
      {"DORINFO1.DEF", {"B", "S", "L", "COM1", "2400 BAUD", "", "F", "L", "C", "1", "10", "99999"},
       "Hexwerk: ERROR #  6  in Line 40  ON ", 1, "error 6 Overflow: "},
  };
  // The logs must go before each case, since the checks below look at the very start of each file
  // and would otherwise meet the line of the case before.
  for (const auto& c : cases) {
    std::filesystem::remove(Path("HXWERK.ERR"));
    std::filesystem::remove(Path("ZARK.LOG"));
    // An earlier case leaves LocalMode at 1, which would spoil the 0 expected for SFDOORS.DAT.
    ResetCallerRecord();
    if (!c.lines.empty()) WriteLines(c.name, c.lines);
    Screen().Reset();
    // Above 0 rules out both a call that went on (-1) and a silent end (0).
    EXPECT_GT(TrappedRead(c.name), 0) << c.name;
    std::string log = Slurp(Path("HXWERK.ERR"));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(log.rfind(c.log_start, 0), 0u) << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_EQ(Caller.LocalMode, c.local_after) << c.name;
    std::string run_log = Slurp(Path("ZARK.LOG"));
    EXPECT_EQ(run_log.rfind("1995-03-15 21:04:", 0), 0u) << run_log;
    EXPECT_NE(run_log.find(std::string(" zarkane: ") + c.run_log + Path(c.name) + "\n"), std::string::npos)
        << run_log;
  }
}

TEST_F(StartUpDropFileTest, TheNoticeComesBeforeTheBanner) {
  // The notice is replaced by the banner; the clock shows both waits.
  int64_t before = MonotonicMilliseconds();
  EXPECT_GT(TrappedRead("TRIBBS.SYS"), 0);
  // The notice stands for 4000 ms and the banner for 2000 ms, so at least 6000 ms must have
  // passed.
  EXPECT_GE(MonotonicMilliseconds() - before, 4000 + 2000);
  // Index 19 is column 20, where the banner's text begins.
  EXPECT_EQ(ScreenRow(20).find("File not found"), 19u);
  EXPECT_NE(ScreenRow(21).find("TRIBBS.SYS"), std::string::npos) << "the banner names the file";
  EXPECT_EQ(Slurp(Path("HXWERK.ERR")).rfind("Hexwerk: ERROR #  53  in Line 73  ON ", 0), 0u);
}

// Acts on the outcome without RunTrapped, so the DoorError reaches the test itself and no banner
// overwrites the notice on row 19.
TEST_F(StartUpDropFileTest, TheNoticeAloneIsInLightRedForFourSeconds) {
  int64_t before = MonotonicMilliseconds();
  try {
    ActOnDropFile(ReadDropFile(Path("DOOR.SYS")));
    ADD_FAILURE() << "a missing drop file must not start the call";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), 53);
    EXPECT_EQ(e.line(), 30);
  }
  EXPECT_EQ(ScreenRow(19), std::string(19, ' ') + "Error reading System File!!");
  // Column 20 holds the first letter after the 19 blanks; attribute 0x0C is light red on black.
  EXPECT_EQ(Screen().GetCell(19, 20).attr, 0x0C);
  EXPECT_GE(MonotonicMilliseconds() - before, 4000);
}

TEST_F(StartUpDropFileTest, PcBoardWithoutConnectSpeedEndsSilently) {
  // The record is long enough to be read, but being all blanks it holds no connect speed.
  Spill(Path("PCBOARD.SYS"), std::string(128, ' '));
  EXPECT_EQ(TrappedRead("PCBOARD.SYS"), 0);
  // Neither the notice nor the banner may have left a character on the screen.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(ScreenRow(row), "") << row;
  EXPECT_FALSE(std::filesystem::exists(Path("HXWERK.ERR")));
}

// Reading USERS.SYS also needs PCBOARD.SYS. With only 100 bytes there the read runs past the end,
// and both the notice and the run log name PCBOARD.SYS, not the file that was asked for.
TEST_F(StartUpDropFileTest, UsersSysWithAShortPcBoardSysEndsWithItsNotice) {
  Spill(Path("USERS.SYS"), std::string(258, '\0'));
  Spill(Path("PCBOARD.SYS"), std::string(100, ' '));
  EXPECT_EQ(TrappedRead("USERS.SYS"), 1);
  EXPECT_EQ(ScreenRow(19), std::string(19, ' ') + "Error reading PCBOARD.SYS");
  EXPECT_NE(Slurp(Path("ZARK.LOG")).find("error 62 Input Past End: " + Path("PCBOARD.SYS")), std::string::npos);
}

TEST_F(StartUpDropFileTest, AReadCallTakesThePathAndTheSysopsName) {
  // These stand for the configured name; the last line of TRIBBS.SYS must replace them, with its
  // outer blanks removed.
  Call.SysopFirstName = "Sam";
  Call.SysopLastName = "Sysop";
  WriteLines("TRIBBS.SYS", {"7", "BETTY HILL", "PW", "25", "N", "Y", "40", "", "", "", "4", "3", "0", "0",
                            "", "Y", "UFO BOARD", "  Sysop Jones  "});
  EXPECT_EQ(TrappedRead("TRIBBS.SYS"), -1);
  EXPECT_EQ(Call.DropFilePath, Path("TRIBBS.SYS"));
  EXPECT_EQ(Call.SysopName, "Sysop Jones");
  // A drop file without the sysop's name keeps the configured one.
  WriteLines("DOOR.SYS", {"COM1:", "2400"});
  EXPECT_EQ(TrappedRead("DOOR.SYS"), -1);
  EXPECT_EQ(Call.DropFilePath, Path("DOOR.SYS"));
  // The call is not reset between the two reads, so the name kept here is the one TRIBBS.SYS left.
  // The two-line DOOR.SYS replaces the path but has no name to offer.
  EXPECT_EQ(Call.SysopName, "Sysop Jones");
}

// The status line of a CHAIN.TXT call in both layouts: the speed, the
// logon time and the uploads and downloads from their own lines.
TEST_F(StartUpDropFileTest, ChainTxtStatusLineInBothLayouts) {
  std::vector<std::string> one_log = {"27",
                                      "EDITOR",
                                      "Bob Marx",
                                      "",
                                      "25",
                                      "M",
                                      "100",
                                      "10/14/91",
                                      "80",
                                      "25",
                                      "255",
                                      "1",
                                      "0",
                                      "1",
                                      "1",
                                      "86220",
                                      "GFILES",
                                      "DATA",
                                      "911022.LOG",
                                      "38400",
                                      "2",
                                      "The Flying Saucer BBS",
                                      "Sam Sysop",
                                      "64000",
                                      "540",
                                      "1079",
                                      "22",
                                      "42",
                                      "11",
                                      "8N1",
                                      "115200",
                                      "1",
                                      "0",
                                      "",
                                      "",
                                      "",
                                      ""};
  // The 31-line layout has one more log name before the speed, so every later line moves down by
  // one: the speed from index 19 to 20, the uploads from 26 to 27, the downloads from 28 to 29.
  std::vector<std::string> table = one_log;
  table.insert(table.begin() + 19, "BBS.LOG");
  table.resize(31);
  // Other counts than in the first layout, so that a reader using the wrong positions cannot match
  // by chance.
  table[27] = "19";
  table[29] = "3";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* speed;
    const char* up_down;
  } cases[] = {
      {"37 lines", one_log, "(38400)", "Up:Dn=22:11"},
      {"30 lines", std::vector<std::string>(one_log.begin(), one_log.begin() + 30), "(38400)",
       "Up:Dn=22:11"},
      {"31-line table", table, "(38400)", "Up:Dn=19:3"},
  };
  for (const auto& c : cases) {
    // Without this a value left by the previous layout could pass for one read from this file.
    ResetCall();
    WriteLines("CHAIN.TXT", c.lines);
    ASSERT_EQ(TrappedRead("CHAIN.TXT"), -1) << c.what;
    // The door starts at 17:50, four minutes after the logon, so the two times cannot be mistaken
    // for each other on the status line.
    Status.DoorStartMinute = 17 * 60 + 50;
    DrawStatusLine();
    EXPECT_NE(ScreenRow(24).find(std::string(c.speed) + " Bob Marx"), std::string::npos)
        << c.what << ScreenRow(24);
    // The logon line holds 64000 seconds since midnight: 17 hours are 61200, and the remaining
    // 2800 seconds are 46 full minutes, hence 17:46 from column 75 on.
    EXPECT_EQ(ScreenRow(24).substr(74), "17:46") << c.what;
    EXPECT_NE(ScreenRow(25).find(c.up_down), std::string::npos) << c.what << ScreenRow(25);
  }
}

}  // namespace
