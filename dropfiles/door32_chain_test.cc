// DOOR32.SYS and CHAIN.TXT: fixtures written from their published layouts,
// read, written back, and garbage that must not crash a reader.
#include <gtest/gtest.h>

#include <random>

#include "dropfiles/read_drop_file.h"
#include "dropfiles/write_drop_file.h"
#include "testsupport/drop_test_support.h"

using namespace droptest;

namespace {

// Gives the tests a round trip: Read writes a fixture and loads it into Caller, a test may then
// change Caller, and WrittenBack returns the lines of the file written from it.
class Door32ChainTest : public DropFileTest {
 protected:
  void Read(const std::string& name, const std::vector<std::string>& lines, const char* end = "\r\n") {
    WriteLines(name, lines, end);
    // A failed ASSERT leaves just this helper, so the test itself goes on with its own checks.
    ASSERT_TRUE(ReadDrop(Path(name)));
    // Stands for a call that has used no time. The CHAIN.TXT writer takes the difference of these
    // two fields off the seconds, so equal values leave that line as it was read.
    Caller.TimeLeft = Caller.TimeLeftMinutes;
  }
  // Splits on CR LF alone and reports a last line without it. Empty lines inside the file come
  // back as empty strings, but the final CR LF adds none. It uses EXPECT because ASSERT needs a
  // function that returns void.
  std::vector<std::string> WrittenBack(const std::string& name) {
    EXPECT_TRUE(WriteBack());
    std::string bytes = Slurp(Path(name));
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < bytes.size();) {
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

// The eleven lines of a DOOR32.SYS. Index is line number less one, so index 3 is the BBS name, 7
// the security level, 8 the minutes left and 9 the emulation.
std::vector<std::string> Door32(const char* type, const char* handle) {
  return {type, handle, "38400", "Mystic 1.12 A48", "17", "Jane Doe", "Starwatcher", "50", "45", "1", "3"};
}

TEST_F(Door32ChainTest, Door32SysReadsItsLines) {
  // Bare LF line ends and a lower-case file name must be accepted as well.
  Read("door32.sys", Door32("2", "5"), "\n");
  EXPECT_EQ(Caller.DropFileType, 11);
  EXPECT_EQ(Caller.CommType, 2);
  EXPECT_EQ(Caller.CommHandle, 5);
  EXPECT_EQ(Caller.ConnectSpeed, "38400");
  EXPECT_EQ(Caller.UserRecordNumber, 17);
  EXPECT_EQ(Caller.UserName, "Jane Doe");
  EXPECT_EQ(Caller.Alias, "Starwatcher");
  EXPECT_EQ(Caller.SecurityLevel, 50);
  EXPECT_EQ(Caller.TimeLeftMinutes, 45);
  EXPECT_EQ(Caller.AnsiGraphics, -1);
  EXPECT_EQ(Caller.ColourAllowed, -1);
  EXPECT_EQ(Caller.NodeNumber, 3);
  EXPECT_EQ(Caller.LocalDisplay, -1);
  // The file has no logon time: the call starts now (the fake clock's 21:04).
  EXPECT_EQ(Caller.LogonTime, "21:04");
}

TEST_F(Door32ChainTest, Door32SysLineFormsAndEmulations) {
  struct Case {
    const char* type;
    const char* handle;
    const char* emulation;
    int16_t comm_type;
    int32_t handle_value;
    int16_t ansi;
  } cases[] = {
      {"0", "-1", "0", 0, -1, 0},  // a stdio door on a telnet BBS
      {"0", "0", "1", 0, 0, -1},   // the same, written with handle 0
      {"2", "7", "2", 2, 7, -1},   // AVATAR is ANSI here
      {"1", "3", "4", 1, 3, -1},   // serial: the line is standard input and output
      {"", "", "", 0, 0, 0},       // lines the file lacks
  };
  for (const auto& c : cases) {
    // Without the reset, a value from the row before could pass for one that this row failed to
    // set.
    ResetCallerRecord();
    auto lines = Door32(c.type, c.handle);
    lines[9] = c.emulation;
    Read("DOOR32.SYS", lines);
    EXPECT_EQ(Caller.CommType, c.comm_type) << c.type << "/" << c.handle;
    EXPECT_EQ(Caller.CommHandle, c.handle_value) << c.type << "/" << c.handle;
    EXPECT_EQ(Caller.AnsiGraphics, c.ansi) << c.emulation;
    EXPECT_NE(Caller.ConnectSpeed, "LOCAL") << "only the command line makes a DOOR32.SYS call local";
  }
}

TEST_F(Door32ChainTest, Door32SysWritesBackOnlyTheMinutesLeft) {
  auto lines = Door32("2", "5");
  // The outer blanks are there to be lost: the expected line below has them trimmed, with the
  // blanks inside the name untouched.
  lines[3] = "  Mystic 1.12 A48  ";
  Read("DOOR32.SYS", lines);
  Caller.TimeLeft = 12;
  Caller.SecurityLevel = 99;  // the sysop's key: not the BBS's business here
  auto back = WrittenBack("DOOR32.SYS");
  lines[3] = "Mystic 1.12 A48";
  // Index 7 stays "50" in the expected lines, although the level in Caller is now 99.
  lines[8] = "12";
  EXPECT_EQ(back, lines);
}

std::vector<std::string> Chain() {
  return {"27",         "EDITOR",      "Bob Marx",         "",         "25",      "M",
          "100",        "10/14/91",    "80",               "25",       "255",     "1",
          "0",          "1",           "1",                "86220",    "C:\\WWIV\\GFILES\\",
          "C:\\WWIV\\DATA\\", "911022.LOG", "BBS.LOG",     "2400",     "2",       "B.U.G. Bytes BBS",
          "Pat Marr",   "64000",       "0",                "1079",     "19",      "2",
          "3",          "8N1"};
}

int32_t ToSeconds(const std::string& text) { return std::stoi(text); }

TEST_F(Door32ChainTest, ChainTxtReadsItsLines) {
  Read("CHAIN.TXT", Chain());
  EXPECT_EQ(Caller.DropFileType, 12);
  EXPECT_EQ(Caller.UserRecordNumber, 27);
  EXPECT_EQ(Caller.Alias, "EDITOR");
  EXPECT_EQ(Caller.UserName, "Bob Marx");
  EXPECT_EQ(Caller.LastDateOn, "10-14-91");
  EXPECT_EQ(Caller.PageLength, 25);
  EXPECT_EQ(Caller.SecurityLevel, 255);
  EXPECT_EQ(Caller.AnsiGraphics, -1);
  EXPECT_EQ(Caller.TimeLeftMinutes, 1437);  // 86220 seconds
  EXPECT_EQ(Caller.ConnectSpeed, "2400");
  EXPECT_EQ(Caller.ComPort, 2);
  // 64000 / 60 is 1066 whole minutes, which is 17 hours and 46 minutes; the 40 seconds left over
  // are dropped.
  EXPECT_EQ(Caller.LogonTime, "17:46");  // 64000 seconds past midnight
  EXPECT_EQ(Caller.LogonMinute, 17 * 60 + 46);
  EXPECT_EQ(Caller.TotalUploadK, 1079);
  EXPECT_EQ(Caller.Uploads, 19);
  EXPECT_EQ(Caller.TotalDownloadK, 2);
  EXPECT_EQ(Caller.Downloads, 3);
}

TEST_F(Door32ChainTest, ChainTxtSpeedAndPort) {
  struct Case {
    const char* baud;
    const char* port;
    const char* speed;
    int16_t com_port;
  } cases[] = {
      {"KB", "0", "LOCAL", 0},     // the sysop at the keyboard
      {"kb", "1", "LOCAL", 1},
      {"38400", "0", "38400", 0},  // a telnet caller: no com port, not local
      {"9600", "16", "9600", 0},
  };
  for (const auto& c : cases) {
    ResetCallerRecord();
    auto lines = Chain();
    lines[20] = c.baud;
    lines[21] = c.port;
    Read("CHAIN.TXT", lines);
    EXPECT_EQ(Caller.ConnectSpeed, c.speed) << c.baud;
    EXPECT_EQ(Caller.ComPort, c.com_port) << c.port;
  }
}

// The format's own BBS writes one log-file line: 20 is the speed, then the
// com port, and lines after 31 (37 in all); another BBS stops at line 30.
std::vector<std::string> OneLogChain(size_t count) {
  std::vector<std::string> lines = {
      "27",       "EDITOR",  "Bob Marx", "",    "25",   "M",  "100", "10/14/91", "80",  "25",
      "255",      "1",       "0",        "1",   "1",    "86250", "C:\\WWIV\\GFILES\\", "C:\\WWIV\\DATA\\",
      "911022.LOG", "38400", "2",        "The Flying Saucer BBS", "Sam Sysop", "64000", "540", "1079",
      "22",       "42",      "11",       "8N1", "115200", "1",  "0",   "C:\\WWIV\\", "",   "  two  blanks ",
      "0012"};
  lines.resize(count);
  return lines;
}

TEST_F(Door32ChainTest, ChainTxtBothLayouts) {
  auto table = Chain();
  table.push_back("extra line 32");  // lines past the table are kept too
  auto local = OneLogChain(37);
  local[19] = "KB";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* speed;
    const char* port_speed;
    int16_t com_port;
    const char* logon;
    int32_t upload_k, uploads, download_k, downloads;
  } cases[] = {
      {"37 lines", OneLogChain(37), "38400", "115200", 2, "17:46", 1079, 22, 42, 11},
      {"30 lines", OneLogChain(30), "38400", "38400", 2, "17:46", 1079, 22, 42, 11},
      {"37 lines, local", local, "LOCAL", "115200", 2, "17:46", 1079, 22, 42, 11},
      {"31-line table", Chain(), "2400", "2400", 2, "17:46", 1079, 19, 2, 3},
      {"table and more", table, "2400", "2400", 2, "17:46", 1079, 19, 2, 3},
  };
  for (const auto& c : cases) {
    ResetCallerRecord();
    Read("CHAIN.TXT", c.lines);
    EXPECT_EQ(Caller.UserName, "Bob Marx") << c.what;
    EXPECT_EQ(Caller.SecurityLevel, 255) << c.what;
    EXPECT_EQ(Caller.ConnectSpeed, c.speed) << c.what;
    EXPECT_EQ(Caller.PortSpeed, c.port_speed) << c.what;
    EXPECT_EQ(Caller.ComPort, c.com_port) << c.what;
    EXPECT_EQ(Caller.LogonTime, c.logon) << c.what;
    EXPECT_EQ(Caller.TotalUploadK, c.upload_k) << c.what;
    EXPECT_EQ(Caller.Uploads, c.uploads) << c.what;
    EXPECT_EQ(Caller.TotalDownloadK, c.download_k) << c.what;
    EXPECT_EQ(Caller.Downloads, c.downloads) << c.what;

    // A call that changed nothing gives every line back as it was read.
    EXPECT_EQ(WrittenBack("CHAIN.TXT"), c.lines) << c.what;
    // Only the changed lines differ: 86250 s less 7 minutes, the new level.
    Caller.TimeLeft = static_cast<int16_t>(Caller.TimeLeftMinutes - 7);
    // The second write starts from the same kept lines as the first, since the CHAIN.TXT writer
    // changes a copy of them.
    Caller.SecurityLevel = 20;
    auto expected = c.lines;
    expected[10] = "20";
    // The 7 minutes come off the seconds as read: 86250 - 420 = 85830. Going through whole
    // minutes, 1437 - 7 = 1430, would give 85800 and lose the BBS's odd 30 seconds.
    expected[15] = std::to_string(ToSeconds(expected[15]) - 7 * 60);
    EXPECT_EQ(WrittenBack("CHAIN.TXT"), expected) << c.what;
  }
}

// The error number is the same for both files, so the location is what tells which reader could
// not find its file.
TEST_F(Door32ChainTest, MissingFilesCarryTheirOwnLocation) {
  for (auto [name, location] : {std::pair{"DOOR32.SYS", 32}, std::pair{"CHAIN.TXT", 130}}) {
    DoorError e = ReadError(Path(name));
    EXPECT_EQ(e.number(), 53) << name;
    EXPECT_EQ(e.line(), location) << name;
  }
}

TEST_F(Door32ChainTest, GarbageNeverCrashesAReader) {
  // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
  std::mt19937 random(2026);
  // Digits, separators, line ends and the letters of "KB" make lines that look enough like real
  // ones to reach the number, time and layout rules.
  const std::string alphabet = "0123456789 -,:;/\\\r\n\x1aKB";
  for (const char* name : {"DOOR32.SYS", "CHAIN.TXT"}) {
    for (int round = 0; round < 40; ++round) {
      std::string bytes;
      // Even rounds draw from the alphabet, odd rounds use any byte value. The length is 0 to 599
      // bytes, so a file may be empty or stop short of the lines a reader looks for.
      for (size_t i = 0, n = random() % 600; i < n; ++i)
        bytes += round % 2 ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
      Spill(Path(name), bytes);
      ResetCallerRecord();
      // A reader's outcome, whatever it is, and never an exception.
      DropReadOutcome outcome = ReadDrop(Path(name));
      // A refused file is a fair result, but it has to name its error: a failure with number 0
      // would look like success.
      if (!outcome) {
        EXPECT_NE(outcome.error_number, 0) << name;
      }
    }
  }
}

}  // namespace
