// A failing reader through the program-wide trap: the notice, the banner
// and the HXWERK.ERR line with the error and the reader's location code.
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "dropfiles/read_drop_file.h"
#include "kit/output/report_error.h"
#include "testsupport/drop_test_support.h"

using namespace droptest;

namespace {

class ReadFailureTest : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(cwd_), 0);
    DropFileTest::TearDown();
  }
  // The exit status of a trapped read.
  int TrappedRead(const std::string& name) {
    try {
      RunTrapped([&] { ReadDropFile(Path(name)); });
    } catch (const ProgramEnded& e) {
      return e.status;
    }
    return 0;
  }
  char cwd_[4096] = {};
};

TEST_F(ReadFailureTest, MissingAndOverflowingDropFilesAreLoggedWithTheReadersLocation) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // empty: the file is missing
    const char* log_start;
    int16_t local_after;  // the codes 10-70 make the run local for the banner
  } cases[] = {
      {"DOOR.SYS", {}, "Hexwerk: ERROR #  53  in Line 30  ON 03-15-1995 AT ", 1},
      {"CALLINFO.BBS", {}, "Hexwerk: ERROR #  53  in Line 20  ON ", 1},
      {"SFDOORS.DAT", {}, "Hexwerk: ERROR #  53  in Line 120  ON ", 0},
      {"DORINFO1.DEF", {"B", "S", "L", "COM1", "2400 BAUD", "", "F", "L", "C", "1", "10", "99999"},
       "Hexwerk: ERROR #  6  in Line 40  ON ", 1},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Path("HXWERK.ERR"));
    ResetCallerRecord();
    if (!c.lines.empty()) WriteLines(c.name, c.lines);
    Screen().Reset();
    EXPECT_NE(TrappedRead(c.name), 0) << c.name;
    std::string log = Slurp(Path("HXWERK.ERR"));
    EXPECT_EQ(log.rfind(c.log_start, 0), 0u) << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_EQ(Caller.LocalMode, c.local_after) << c.name;
  }
}

TEST_F(ReadFailureTest, TheNoticeComesBeforeTheBanner) {
  // The notice is replaced by the banner; the clock shows both waits.
  int64_t before = MonotonicMilliseconds();
  EXPECT_NE(TrappedRead("TRIBBS.SYS"), 0);
  EXPECT_GE(MonotonicMilliseconds() - before, 4000 + 2000);
  EXPECT_EQ(ScreenRow(20).find("File not found"), 19u);
  EXPECT_EQ(Slurp(Path("HXWERK.ERR")).rfind("Hexwerk: ERROR #  53  in Line 73  ON ", 0), 0u);
}

// Whatever bytes a drop file holds, a reader either fills the record or
// raises a run-time error; it never reads outside what it was given.
TEST_F(ReadFailureTest, GarbageNeverCrashesAReader) {
  const char* names[] = {"DOOR.SYS", "CALLINFO.BBS", "DORINFO1.DEF", "SFDOORS.DAT", "TRIBBS.SYS",
                         "GTUSER.BBS", "PCBOARD.SYS", "USERS.SYS", "USERINFO.DAT"};
  std::mt19937 random(1995);
  const std::string alphabet = "0123456789 -,:;/\\\r\n\x1aLOCALTRUEYN";
  for (const char* name : names) {
    for (int round = 0; round < 40; ++round) {
      size_t length = random() % 600;
      std::string bytes;
      for (size_t i = 0; i < length; ++i)
        bytes += round % 2 ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
      Spill(Path(name), bytes);
      Spill(Path("PCBOARD.SYS"), bytes.size() >= 128 ? bytes : bytes + std::string(128, ' '));
      Spill(Path("DOOR.SYS"), bytes);
      Spill(Path("PCBOARD.DAT"), bytes);
      ResetCallerRecord();
      try {
        ReadDropFile(Path(name));
      } catch (const DoorError&) {
      } catch (const ProgramEnded&) {
      }
    }
  }
}

}  // namespace
