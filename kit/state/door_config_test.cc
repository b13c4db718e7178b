/*
 * Checks how the door's configuration file and the drop-file path in it are read. The fixture's
 * tests write a real file into a scratch directory, point Call.ConfigPath at it, run
 * ReadDoorConfiguration and then look at the global Call and Caller records. Because those records
 * outlive a test, SetUp resets them first. The path substitution is tested apart, without a file,
 * and depends only on the process environment.
 */
#include "kit/state/door_config.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "dropfiles/caller_record.h"
#include "kit/state/call_state.h"
#include "platform/error.h"
#include "testsupport/call_reset.h"
#include "testsupport/scratch_dir.h"

namespace {

class DoorConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCall(); }
  void Write(const std::string& name, const std::string& text) { WriteWholeFile(dir_.File(name), text); }
  ScratchDir dir_;
};

TEST(DropFilePath, EnvironmentNamesAndCase) {
  setenv("PCBDIR", "PCB", 1);
  setenv("PCBNODE", "3", 1);
  // Unset explicitly, since a value inherited from the shell would spoil the empty-text case
  // below.
  unsetenv("PCBDRIVE");
  EXPECT_EQ(DropFilePathFrom("  C:\\%PCBDIR%\\PCBOARD.SYS "), "C:\\PCB\\PCBOARD.SYS");
  // Lower-case %pcbdir% is still recognised because the line is upper-cased before the names are
  // looked up.
  EXPECT_EQ(DropFilePathFrom("c:\\%pcbdir%\\node%pcbnode%\\door.sys"), "C:\\PCB\\NODE3\\DOOR.SYS");
  // Only the first occurrence of each name is replaced; an unset one is empty.
  EXPECT_EQ(DropFilePathFrom("%PCBDIR%%PCBDIR%%PCBDRIVE%DOOR.SYS"), "PCB%PCBDIR%DOOR.SYS");
  // Values keep their own case (Linux directories).
  setenv("PCBDIR", "/home/bbs", 1);
  // The value goes in after the upper-casing, so only the literal part of the line becomes
  // DOOR.SYS.
  EXPECT_EQ(DropFilePathFrom("%PCBDIR%/door.sys"), "/home/bbs/DOOR.SYS");
  unsetenv("PCBDIR");
  unsetenv("PCBNODE");
}

// The lines are, in order, path, system name, first name and last name. Only the path is
// upper-cased; "Area 51 BBS" keeps its case, and SysopName joins the two trimmed names with one
// blank.
TEST_F(DoorConfigTest, FourLinesTrimmed) {
  Write("DOOR.CFG", "  c:\\bbs\\door.sys \r\n  Area 51 BBS  \r\n Jo \r\nSmith\r\n");
  Call.ConfigPath = dir_.File("door.cfg ");  // typed in lower case, blank kept
  ReadDoorConfiguration();
  EXPECT_EQ(Call.DropFilePath, "C:\\BBS\\DOOR.SYS");
  EXPECT_EQ(Call.SystemName, "Area 51 BBS");
  EXPECT_EQ(Call.SysopName, "Jo Smith");
}

// Values below 1 are raised to 1, so "0" and "-4" give port 1 and node 1. Caller is not reset
// between the cases: the empty tail follows port 3 and still expects 1, so an absent line has to
// set the default, not leave the old number.
TEST_F(DoorConfigTest, GtUserTakesPortAndNodeFromLinesFiveAndSix) {
  struct Case { const char* tail; int port; int node; } cases[] = {
      {"2\r\n7\r\n", 2, 7}, {"0\r\n-4\r\n", 1, 1}, {"3\r\n", 3, 1}, {"", 1, 1}};
  for (const auto& c : cases) {
    Write("GT.CFG", std::string("GTUSER.BBS\r\nGT\r\nA\r\nB\r\n") + c.tail);
    Call.ConfigPath = dir_.File("GT.CFG");
    ReadDoorConfiguration();
    EXPECT_EQ(Caller.ComPort, c.port) << c.tail;
    EXPECT_EQ(Caller.NodeNumber, c.node) << c.tail;
  }
}

// CharsetChoice is 0 when no word is given, 1 for CP437 and 2 for UTF-8 with or without the
// hyphen. The words may come in either order, blanks around them do not count, and an unknown line
// is ignored.
TEST_F(DoorConfigTest, CallersLineWordsOnLinesOfTheirOwn) {
  struct Case {
    const char* text;
    int16_t charset;
    int16_t telnet;
  } cases[] = {
      {"DOOR32.SYS\r\nB\r\nJo\r\nS\r\n", 0, 0},
      {"DOOR32.SYS\r\nB\r\nJo\r\nS\r\n utf8 \r\n", 2, 0},
      {"DOOR.SYS\r\nB\r\nJo\r\nS\r\nTelnet\r\nCP437\r\n", 1, 1},
      {"DOOR.SYS\r\nB\r\nJo\r\nS\r\nsome note\r\n", 0, 0},
      // GTUSER.BBS: lines 5 and 6 are the port and node, the words follow.
      {"GTUSER.BBS\r\nB\r\nJo\r\nS\r\n2\r\n3\r\nUTF-8\r\n", 2, 0},
  };
  for (const auto& c : cases) {
    // Without this the "some note" case would still see the 1 and 1 left by the Telnet and CP437
    // case before it.
    ResetCallState();
    Write("W.CFG", c.text);
    Call.ConfigPath = dir_.File("W.CFG");
    ReadDoorConfiguration();
    EXPECT_EQ(Call.CharsetChoice, c.charset) << c.text;
    EXPECT_EQ(Call.TelnetServer, c.telnet) << c.text;
  }
}

TEST_F(DoorConfigTest, MissingOrShortFileIsADoorError) {
  // A null text means that no file is written, which gives 53; three lines instead of four give
  // 62.
  struct Case { const char* text; int number; } cases[] = {{nullptr, 53}, {"DOOR.SYS\r\nBBS\r\nJo\r\n", 62}};
  for (const auto& c : cases) {
    std::remove(dir_.File("X.CFG").c_str());
    if (c.text) Write("X.CFG", c.text);
    Call.ConfigPath = dir_.File("X.CFG");
    try {
      ReadDoorConfiguration();
      ADD_FAILURE() << "no error";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number(), c.number);
      // The sysop learns which file, not only the error.
      EXPECT_EQ(e.file(), dir_.File("X.CFG"));
    }
  }
}

// An exact spelling has to be tried before the case-blind lookup, which would choose DOOR.CFG for
// all three. Only "Door.Cfg", which matches neither file exactly, falls back to the upper-case
// one.
TEST_F(DoorConfigTest, TheSpellingTypedWinsWhenBothExist) {
  Write("door.cfg", "LOWER.SYS\r\nlower\r\nA\r\nB\r\n");
  Write("DOOR.CFG", "UPPER.SYS\r\nupper\r\nA\r\nB\r\n");
  struct Case { const char* typed; const char* system; } cases[] = {
      {"door.cfg", "lower"}, {"DOOR.CFG", "upper"}, {"Door.Cfg", "upper"}};
  for (const auto& c : cases) {
    Call.ConfigPath = dir_.File(c.typed);
    ReadDoorConfiguration();
    EXPECT_EQ(Call.SystemName, c.system) << c.typed;
  }
}

}  // namespace
