/*
 * Drives the fatal-error path end to end in a scratch directory. Ending the program is turned into
 * a ProgramEnded exception, so a test can go on to read the exit status, the bytes of the two logs
 * and the local screen. The logs are opened by relative name, which is why the fixture changes the
 * working directory, and the clock is faked so that time stamps can be compared exactly.
 */
#include "kit/output/report_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dropfiles/caller_record.h"
#include "kit/output/program_exit.h"
#include "kit/output/show_text.h"
#include "kit/screen/big_font.h"
#include "testsupport/kit_test_fixture.h"

namespace {

class ReportErrorTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // The banner pauses 2 seconds before the line is logged.
    SetFakeClock(DateTime{1995, 3, 15, 21, 4, 31});
    // Without this the first report would end the test process itself. TearDown switches it off
    // again so that other tests are not affected.
    SetEndProgramThrows(true);
    // The process id keeps parallel test runs out of each other's directory; the removal below
    // clears what an earlier run with the same id may have left.
    dir_ = std::filesystem::temp_directory_path() /
           ("kit_report_error_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  // The old working directory comes back first, so the process is not standing in the directory it
  // deletes.
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
    SetEndProgramThrows(false);
    KitTest::TearDown();
  }

  // Runs ReportError and returns the exit status it ended with.
  int Report(int line, int number) {
    // A non-void helper cannot use the ASSERT macros, so a ReportError that came back is recorded
    // with ADD_FAILURE and shown as status 0.
    try {
      ReportError(line, number);
    } catch (const ProgramEnded& e) {
      return e.status;
    }
    ADD_FAILURE() << "ReportError returned";
    return 0;
  }

  // Binary mode keeps the CR LF visible to the comparisons. A log that cannot be opened reads as
  // an empty string.
  static std::string Log() {
    std::ifstream in("HXWERK.ERR", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
};

TEST_F(ReportErrorTest, Error53AtLine0IsLoggedAndEndsTheProgram) {
  EXPECT_EQ(Report(0, 53), kErrorExitStatus);
  EXPECT_NE(kErrorExitStatus, 0);
  // The stamp is the fake start time 21:04:31 plus the banner's 2 seconds; the second report below
  // pauses again and so reads 21:04:35.
  EXPECT_EQ(Log(), "Hexwerk: ERROR #  53  in Line 0  ON 03-15-1995 AT 21:04:33\r\n");
  // A second report is appended.
  Report(40, 62);
  EXPECT_EQ(Log(), "Hexwerk: ERROR #  53  in Line 0  ON 03-15-1995 AT 21:04:33\r\n"
                   "Hexwerk: ERROR #  62  in Line 40  ON 03-15-1995 AT 21:04:35\r\n");
}

// The lower-case file must be found and extended even where the file system tells the two
// spellings apart.
TEST_F(ReportErrorTest, AppendsToTheLogOfAnySpelling) {
  { std::ofstream("hxwerk.err", std::ios::binary) << "old line\r\n"; }
  Report(0, 53);
  std::ifstream in("hxwerk.err", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "old line\r\nHexwerk: ERROR #  53  in Line 0  ON 03-15-1995 AT 21:04:33\r\n");
  // No second HXWERK.ERR; the run log beside it is the only other file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            2);
  EXPECT_TRUE(std::filesystem::exists("ZARK.LOG"));
}

TEST_F(ReportErrorTest, TheRunLogNamesTheFileAndTheNode) {
  Caller.NodeNumber = 3;
  try {
    RaiseError(53, 0, "DOOR.CFG");
  } catch (const DoorError& e) {
    try {
      ReportDoorError(e);
    } catch (const ProgramEnded&) {
    }
  }
  std::ifstream in("ZARK.LOG", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // Stamped 21:04:31, two seconds before the HXWERK.ERR line, because this line is written before
  // the banner's pause. It ends in LF alone, the other in CR LF.
  EXPECT_EQ(s.str(), "1995-03-15 21:04:31 node 3 zarkane: error 53 File not found: DOOR.CFG\n");
  // HXWERK.ERR keeps its line as it always was.
  EXPECT_EQ(Log(), "Hexwerk: ERROR #  53  in Line 0  ON 03-15-1995 AT 21:04:33\r\n");
}

TEST_F(ReportErrorTest, LogLineNumbers) {
  const DateTime when{2001, 12, 5, 7, 8, 9};
  EXPECT_EQ(ErrorLogLine(-5, 7, when), "Hexwerk: ERROR #  7  in Line-5  ON 12-05-2001 AT 07:08:09");
  EXPECT_EQ(ErrorLogLine(1234, 255, when),
            "Hexwerk: ERROR #  255  in Line 1234  ON 12-05-2001 AT 07:08:09");
}

TEST_F(ReportErrorTest, BannerOnTheLocalScreenOnly) {
  ShowText("caller's screen", 7, 0, 0, 0, 3, 1, 0, 0, 0, 0);
  // Fills row 24, so that finding it blank at the end proves the clear reached the status rows.
  // Sent() then discards the bytes of the setup.
  DrawStatusLine();
  Sent();
  Report(0, 53);
  EXPECT_EQ(Sent(), "");  // the caller gets nothing
  EXPECT_EQ(RowText(3, 1, 15), std::string(15, ' '));
  EXPECT_EQ(RowText(20, 20, 50), "File not found  Aborting.......");
  EXPECT_EQ(AttrAt(20, 20), 0x8C);
  // "File not found" is 14 characters, columns 20 to 33, in blinking light red; from column 34 on
  // the text is bright white.
  EXPECT_EQ(AttrAt(20, 33), 0x8C);
  EXPECT_EQ(AttrAt(20, 34), 0x0F);
  // "ERROR!" in large letters from row 8, column 20.
  const char* word = "ERROR!";
  for (int i = 0; i < 6; ++i) {
    // Bit 0x80 is a glyph's leftmost column and letters are 8 columns apart, so the "!" (i = 5)
    // covers columns 60 to 67. Attribute 207 is 0xCF, blinking white on red.
    const auto& glyph = BigFontGlyph(static_cast<unsigned char>(word[i]));
    for (int r = 0; r < 8; ++r)
      for (int bit = 0; bit < 8; ++bit) {
        const Cell cell = Screen().GetCell(8 + r, 20 + i * 8 + bit);
        const bool on = glyph[static_cast<size_t>(r)] & (0x80 >> bit);
        EXPECT_EQ(cell.ch, on ? '#' : ' ');
        if (on) {
          EXPECT_EQ(cell.attr, 207);
        }
      }
  }
  EXPECT_EQ(RowText(24), std::string(80, ' '));  // the whole screen was cleared
}

// Only certain line numbers switch the run to local: 35 lies between 10 and 40 and must change
// nothing, so the rule is not a range.
TEST_F(ReportErrorTest, ReaderLocationsMakeTheRunLocal) {
  struct Case {
    int line;
    bool local;
  } cases[] = {{10, true}, {40, true}, {70, true}, {0, false}, {80, false}, {35, false}};
  for (const auto& c : cases) {
    // Both fields are cleared for each case, or a local case would leak into the next one.
    Caller.LocalMode = 0;
    Caller.LocalDisplay = 0;
    Report(c.line, 53);
    EXPECT_EQ(Caller.LocalMode, c.local ? 1 : 0) << c.line;
    EXPECT_EQ(Caller.LocalDisplay, c.local ? -1 : 0) << c.line;
  }
}

TEST_F(ReportErrorTest, AnUnwritableLogStillEndsTheProgram) {
  // A directory of that name cannot be opened as a file, which makes the log write fail.
  std::filesystem::create_directory("HXWERK.ERR");
  EXPECT_EQ(Report(0, 61), kErrorExitStatus);
  EXPECT_EQ(RowText(20, 20, 28), "Disk Full");
}

TEST_F(ReportErrorTest, TrapTurnsFailuresIntoReports) {
  EXPECT_EQ(RunTrapped([] {}), 0);
  struct Case {
    void (*body)();
    const char* logged;
  } cases[] = {
      {[] { RaiseError(62, 40); }, "ERROR #  62  in Line 40 "},
      {[] { throw std::bad_alloc(); }, "ERROR #  7  in Line 0 "},
      {[] { throw std::out_of_range("x"); }, "ERROR #  9  in Line 0 "},
      {[] { throw std::runtime_error("x"); }, "ERROR #  5  in Line 0 "},
  };
  for (const auto& c : cases) {
    // Starts each case with no log, so the search below cannot match a line from an earlier case.
    std::filesystem::remove("HXWERK.ERR");
    try {
      RunTrapped(c.body);
      ADD_FAILURE() << c.logged;
    } catch (const ProgramEnded& e) {
      EXPECT_EQ(e.status, kErrorExitStatus);
    }
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
  }
}

}  // namespace
