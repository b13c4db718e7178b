#include <gtest/gtest.h>

#include "dropfiles/read_drop_file.h"
#include "dropfiles/write_drop_file.h"
#include "testsupport/drop_test_support.h"

using namespace droptest;

namespace {

// A full DOOR.SYS as a BBS writes it.
std::vector<std::string> FullDoorSys() {
  return {
      "COM1:",        "2400",          "8",           "1",        "19200",
      "Y",            "N",             "Y",           "Y",        "JOHN SMITH",
      "ROSWELL, NM",  "505-555-1234",  "505-555-9876", "SECRET",  "110",
      "27",           "01/15/95",      "3600",        "60",       "GR",
      "24",           "N",             "1,2,3",       "1",        "12/31/99",
      "42",           "Z",             "5",           "17",       "100",
      "1000",         "07/04/60",      "C:\\PCB\\MAIN\\", "C:\\PCB\\GEN\\", "Sysop Name",
      "ALIEN",        "00:00",         "Y",           "Y",        "Y",
      "7",            "0",             "01/14/95",    "13:45",    "12:00",
      "9999",         "3",             "500",         "1200",     "Watches the skies",
      "0012",         "4",
  };
}

// Adds a read step and a write-back step around the one file name DOOR.SYS; reading comes first,
// because the writer draws on the lines kept by it.
class DoorSysTest : public DropFileTest {
 protected:
  // Must return void, as ASSERT_TRUE needs. A failed assertion leaves only this helper, and the
  // test that called it runs on.
  void Read(const std::vector<std::string>& lines, const char* end = "\r\n") {
    WriteLines("DOOR.SYS", lines, end);
    ASSERT_TRUE(ReadDrop(Path("DOOR.SYS")));
    Caller.TimeLeft = Caller.TimeLeftMinutes;  // as the kit leaves it with no time spent
  }
  // Splits the raw bytes itself instead of using the reader, so a wrong line end shows up as a
  // failure and is not quietly accepted.
  std::vector<std::string> WrittenBack() {
    EXPECT_TRUE(WriteBack());
    std::string bytes = Slurp(Path("DOOR.SYS"));
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t end = bytes.find("\r\n", pos);
      EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
      // A last line without CR LF is left out of the result, and the loop stops here since there
      // is no next position to go to.
      if (end == std::string::npos) break;
      lines.push_back(bytes.substr(pos, end - pos));
      // Steps over both end bytes. An empty line still yields an entry, so the index of each later
      // line holds.
      pos = end + 2;
    }
    return lines;
  }
};

TEST_F(DoorSysTest, ReadsEveryField) {
  Read(FullDoorSys());
  EXPECT_EQ(Caller.DropFileType, 3);
  EXPECT_EQ(Caller.ComPortText, "COM1:");
  EXPECT_EQ(Caller.ComPort, 1);
  EXPECT_EQ(Caller.ConnectSpeed, "2400");
  EXPECT_EQ(Caller.NodeNumber, 1);
  EXPECT_EQ(Caller.PortSpeed, "19200");
  EXPECT_EQ(Caller.LocalDisplay, -1);
  EXPECT_EQ(Caller.PrinterOn, 0);
  EXPECT_EQ(Caller.PageBell, -1);
  EXPECT_EQ(Caller.CallerAlarm, -1);
  EXPECT_EQ(Caller.UserName, "JOHN SMITH");
  EXPECT_EQ(Caller.City, "ROSWELL, NM");
  EXPECT_EQ(Caller.HomePhone, "505-555-1234");
  EXPECT_EQ(Caller.BusinessPhone, "505-555-9876");
  EXPECT_EQ(Caller.Password, "SECRET");
  EXPECT_EQ(Caller.SecurityLevel, 110);
  EXPECT_EQ(Caller.TimesOn, 27);
  EXPECT_EQ(Caller.LastDateOn, "01-15-95");
  EXPECT_EQ(Caller.TimeLeftMinutes, 60);
  EXPECT_EQ(Caller.GraphicsText, "GR");
  EXPECT_EQ(Caller.ColourAllowed, -1);
  EXPECT_EQ(Caller.PageLength, 24);
  EXPECT_EQ(Caller.ExpertMode, "N");
  EXPECT_EQ(Caller.Conferences, "1,2,3");
  EXPECT_EQ(Caller.ConferenceNumber, "1");
  EXPECT_EQ(Caller.ExpirationDate, "12/31/99");
  EXPECT_EQ(Caller.UserRecordNumber, 42);
  EXPECT_EQ(Caller.DefaultProtocol, "Z");
  EXPECT_EQ(Caller.Uploads, 5);
  EXPECT_EQ(Caller.Downloads, 17);
  EXPECT_EQ(Caller.DailyDownloadK, 100);
  EXPECT_EQ(Caller.MaxDailyDownloadK, 1000);
  EXPECT_EQ(Caller.BirthDate, "07/04/60");
  EXPECT_EQ(Caller.Alias, "ALIEN");
  EXPECT_EQ(Caller.ErrorCorrected, 1);
  EXPECT_EQ(Caller.AnsiSupportedText, "Y");
  EXPECT_EQ(Caller.NetworkText, "Y");
  EXPECT_EQ(Caller.LastNewFilesScan, "01/14/95");
  EXPECT_EQ(Caller.LogonTime, "13:45");
  // Minutes since midnight: 13 * 60 + 45 is 825.
  EXPECT_EQ(Caller.LogonMinute, 13 * 60 + 45);
  EXPECT_EQ(Caller.FilesDownloadedToday, 3);
  EXPECT_EQ(Caller.TotalUploadK, 500);
  EXPECT_EQ(Caller.TotalDownloadK, 1200);
  EXPECT_EQ(Caller.UserComment, "Watches the skies");
  EXPECT_EQ(Caller.KeptLines.at(3), "8");
  EXPECT_EQ(Caller.KeptLines.at(18), "3600");
  EXPECT_EQ(Caller.KeptLines.at(51), "12");
}

TEST_F(DoorSysTest, LfLineEndsAndOuterBlanksReadTheSame) {
  auto lines = FullDoorSys();
  lines[9] = "  JOHN SMITH  ";
  Read(lines, "\n");
  EXPECT_EQ(Caller.UserName, "JOHN SMITH");
  EXPECT_EQ(Caller.UserComment, "Watches the skies");
  EXPECT_EQ(Caller.KeptLines.at(52), "4");
}

TEST_F(DoorSysTest, ThirtyOneLinesLeaveTheRestEmptyAndTakeTheLogonTimeFromTheClock) {
  auto lines = FullDoorSys();
  lines.resize(31);
  Read(lines);
  EXPECT_EQ(Caller.BirthDate, "");
  EXPECT_EQ(Caller.Alias, "");
  EXPECT_EQ(Caller.TotalDownloadK, 0);
  EXPECT_EQ(Caller.LogonTime, "21:04");
  EXPECT_EQ(Caller.LogonMinute, 21 * 60 + 4);
}

TEST_F(DoorSysTest, Com0AndLocalMakeTheRunLocal) {
  for (const char* first : {"COM0:", "LOCAL", "local"}) {
    // Clears what the previous pass left, or a spelling that failed to set a field could pass on
    // the old value.
    ResetCallerRecord();
    auto lines = FullDoorSys();
    lines[0] = first;
    Read(lines);
    EXPECT_EQ(Caller.ComPortText, "COM0:") << first;
    EXPECT_EQ(Caller.ComPort, 0) << first;
    EXPECT_EQ(Caller.ConnectSpeed, "LOCAL") << first;
    // Start-up needs the speed back for a caller on the standard line.
    EXPECT_EQ(Caller.PortRuleLocal, 1) << first;
    EXPECT_EQ(Caller.SpeedBeforePortRule, "2400") << first;
  }
}

TEST_F(DoorSysTest, ReadThenWriteGivesTheFileBackWithTheDocumentedDifferences) {
  auto lines = FullDoorSys();
  Read(lines);
  auto expected = lines;
  expected[50] = "12";  // a kept number goes back as its digits
  EXPECT_EQ(WrittenBack(), expected);
}

// The BBS reads line 17 back: unchanged, it keeps the form it was read in.
TEST_F(DoorSysTest, LastDateOnGoesBackAsReadUnlessTheCallChangedIt) {
  struct Case {
    const char* read;
    const char* changed_to;  // nullptr: the call leaves it
    const char* written;
  } cases[] = {
      {"01/15/95", nullptr, "01/15/95"},
      {"", nullptr, ""},
      {"01-15-95", nullptr, "01-15-95"},
      {"1/5/1995", nullptr, "1/5/1995"},
      {"01/15/95", "03-15-95", "03-15-95"},
      {"", "03-15-95", "03-15-95"},
  };
  for (const auto& c : cases) {
    ResetCallerRecord();
    auto lines = FullDoorSys();
    lines[16] = c.read;
    Read(lines);
    // Set after the read, as a call would do it; the writer compares this value with the converted
    // kept line.
    if (c.changed_to) Caller.LastDateOn = c.changed_to;
    EXPECT_EQ(WrittenBack()[16], c.written) << '"' << c.read << '"';
  }
}

TEST_F(DoorSysTest, ShortFilesStayShort) {
  auto lines = FullDoorSys();
  lines.resize(31);
  Read(lines);
  auto written = WrittenBack();
  // An assertion, not an expectation, because the indexes below would run past a shorter vector.
  ASSERT_EQ(written.size(), 32u);  // line 33 is empty: the file ends after line 32
  EXPECT_EQ(written[31], "");
  EXPECT_EQ(written[30], "1000");

  ResetCallerRecord();
  lines = FullDoorSys();
  lines[33] = "";  // no general directory: the file ends after line 33
  Read(lines);
  EXPECT_EQ(WrittenBack().size(), 33u);
}

TEST_F(DoorSysTest, ChangedFieldsLandOnTheirLines) {
  Read(FullDoorSys());
  Caller.TimeLeft = 33;
  Caller.SecurityLevel = 255;
  Caller.PrinterOn = -1;  // the sysop's printer key, pressed once
  Caller.DefaultProtocol = "Y";
  // The 0 must come out as "N", while PrinterOn above needs -1 for its "Y".
  Caller.ErrorCorrected = 0;
  Caller.ConferenceNumber = "  4 ";
  auto written = WrittenBack();
  ASSERT_EQ(written.size(), 52u);
  EXPECT_EQ(written[18], "33");
  EXPECT_EQ(written[14], "255");
  EXPECT_EQ(written[6], "Y");
  EXPECT_EQ(written[26], "Y");
  EXPECT_EQ(written[37], "N");
  EXPECT_EQ(written[23], "4 ");  // leading blanks removed, nothing else
}

TEST_F(DoorSysTest, NameIsMatchedCaseBlindAndBackslashesSeparate) {
  std::filesystem::create_directory(Path("node1"));
  WriteLines("node1/door.sys", FullDoorSys());
  // The path differs from the disk in the file name's case and in its separators, so both have to
  // be resolved to find the file.
  ASSERT_TRUE(ReadDrop(dir_ + "\\node1\\DOOR.SYS"));
  EXPECT_EQ(Caller.UserName, "JOHN SMITH");
  // Written back to the file that was read, not beside it.
  Caller.TimeLeft = 5;
  ASSERT_TRUE(WriteBack());
  // Where file names are case-sensitive, a writer that used the configured spelling would create
  // this second file.
  EXPECT_FALSE(std::filesystem::exists(Path("node1/DOOR.SYS")));
  EXPECT_NE(Slurp(Path("node1/door.sys")).find("\r\n5\r\n"), std::string::npos);

  // A path upper-cased whole still finds the directories.
  ResetCallerRecord();
  std::string upper = dir_ + "/node1/door.sys";
  // The cast to unsigned char comes first because toupper is undefined for negative values other
  // than EOF, which a plain char can hold.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(ReadDrop(upper));
  EXPECT_EQ(Caller.UserName, "JOHN SMITH");
}

TEST_F(DoorSysTest, OverflowingNumberIsErrorSixAtTheReadersLocation) {
  auto lines = FullDoorSys();
  // A signed 16-bit field ends at 32767, so 40000 cannot be stored.
  lines[15] = "40000";  // times on is a 16-bit field
  WriteLines("DOOR.SYS", lines);
  DoorError e = ReadError(Path("DOOR.SYS"));
  EXPECT_EQ(e.number(), 6);
  EXPECT_EQ(e.line(), 30);
}

// A missing file comes back as an outcome with its result, error number, location and path, unlike
// the overflow above, which arrives as a DoorError.
TEST_F(DoorSysTest, MissingFileIsNotFoundWithErrorFiftyThree) {
  DropReadOutcome outcome = ReadDropFile(Path("DOOR.SYS"));
  EXPECT_EQ(outcome.result, DropReadResult::kNotFound);
  EXPECT_EQ(outcome.error_number, 53);
  EXPECT_EQ(outcome.location, 30);
  EXPECT_EQ(outcome.file, Path("DOOR.SYS"));
  EXPECT_STREQ(DropReadNotice(outcome.result), "Error reading System File!!");
}

}  // namespace
