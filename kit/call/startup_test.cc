/*
 * Runs the whole start-up from a command line and checks the caller record, the call state, the
 * local screen and the caller's line it leaves behind. Tests write a configuration file, and where
 * needed a drop file, into a scratch directory and then call Run, which turns an ended program
 * into its exit status. The second fixture adds DOOR32.SYS files, whose socket handle can become
 * the caller's line. Caller, Call and the installed port are shared by all tests, so the fixture
 * resets them around each one.
 */
#include "kit/call/startup.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dropfiles/caller_record.h"
#include "dropfiles/read_drop_file.h"
#include "kit/state/call_arguments.h"
#include "kit/state/door_config.h"
#include "kit/line/remote.h"
#include "kit/output/program_exit.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "platform/error.h"
#include "testsupport/call_test_setup.h"

namespace {

// Looks at one row at a time, so a text that continues on the next row is not found.
bool ScreenShows(const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (LocalRow(r).find(text) != std::string::npos) return true;
  return false;
}

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestCall();
    // The test set-up comes with a port of its own; it is removed so that a port seen after Run
    // can only come from StartUp.
    InstallPort(nullptr);
    ResetCallerRecord();
  }
  void TearDown() override { TearDownTestCall(); }
  void Write(const std::string& name, const std::string& text) { dir_.Write(name, text); }
  // Runs StartUp; returns the exit status when it ended the program, else -1.
  int Run(const std::string& line) {
    // Only ProgramEnded is caught. A DoorError passes through to the test, since no error trap is
    // set up here.
    try {
      StartUp(line);
      return -1;
    } catch (const ProgramEnded& ended) {
      return ended.status;
    }
  }
  ScratchDoorDirectory dir_;
};

TEST_F(StartUpTest, LocalAloneReadsNoFile) {
  EXPECT_EQ(Run("LOCAL"), -1);
  EXPECT_EQ(Caller.UserName, "SysOp");
  EXPECT_EQ(Caller.FirstName, "SysOp");
  EXPECT_EQ(Caller.TimeLeftMinutes, 999);
  EXPECT_EQ(Caller.LocalMode, 1);
  EXPECT_EQ(Caller.AnsiGraphics, -1);
  EXPECT_EQ(Caller.ConnectSpeed, "LOCAL");
  EXPECT_EQ(Call.SystemName, "Local");
  EXPECT_EQ(Caller.LogonTime, "10:00");
  EXPECT_EQ(Caller.LastDateOn, "122226");
  EXPECT_EQ(Port(), nullptr);
  // The status line is up.
  EXPECT_NE(LocalRow(24).find("SysOp"), std::string::npos);
}

TEST_F(StartUpTest, EmptyCommandLineShowsTheErrorBanner) {
  EXPECT_EQ(Run(""), 1);
  EXPECT_NE(LocalRow(20).find("No Configuration file has been specified!"), std::string::npos);
  // Index 19 is column 20.
  EXPECT_EQ(LocalRow(20).find("No"), 19u);
  // "ERROR!" in big letters of "#" from row 8, column 20.
  int hashes = 0;
  // Counting the marks shows that large letters were drawn without fixing their exact shape; the
  // blank at column 19 then shows where they begin.
  for (int r = 8; r <= 15; ++r)
    for (int c = 20; c <= 80; ++c) hashes += Screen().GetCell(r, c).ch == '#';
  EXPECT_GT(hashes, 40);
  EXPECT_EQ(Screen().GetCell(8, 19).ch, ' ');
}

TEST_F(StartUpTest, UnknownDropFileNameIsAConfigurationError) {
  // The lines are the drop file's path, the system's name and the sysop's first and last name.
  // EXITINFO.BBS is never written, so its name alone must lead to the error.
  Write("DOOR.CFG", "EXITINFO.BBS\r\nBBS\r\nSam\r\nSysop\r\n");
  EXPECT_EQ(Run("DOOR.CFG"), 1);
  EXPECT_TRUE(ScreenShows("Configuration error!  You must specify the path to one of the following:"));
  EXPECT_TRUE(ScreenShows("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"));
  EXPECT_TRUE(ScreenShows("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS"));
  EXPECT_TRUE(ScreenShows("(or DOOR32.SYS, CHAIN.TXT)"));
}

TEST_F(StartUpTest, MissingConfigurationFileIsADoorError) {
  EXPECT_THROW(Run("NOSUCH.CFG /FD"), DoorError);
}

TEST_F(StartUpTest, LowerCaseDoorSysPathIsAccepted) {
  // A drop file for a local logon: no port is opened.
  std::string door_sys = "COM0:\r\n0\r\n8\r\n3\r\n0\r\nY\r\nN\r\nN\r\nN\r\nJO CALLER\r\nRoswell\r\n";
  for (int i = 12; i <= 52; ++i) door_sys += (i == 19 ? "45" : i == 15 ? "20" : "") + std::string("\r\n");
  // Stored in upper case but configured below in lower case, so the name must be found and
  // recognised whatever its case.
  Write("DOOR.SYS", door_sys);
  Write("door.cfg", "door.sys\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
  EXPECT_EQ(Run("door.cfg"), -1);
  EXPECT_EQ(Caller.DropFileType, 3);
  EXPECT_EQ(Caller.UserName, "JO CALLER");
  EXPECT_EQ(Caller.FirstName, "JO");
  EXPECT_EQ(Caller.LocalMode, 1);
  EXPECT_EQ(Call.SystemName, "The Test BBS");
  EXPECT_EQ(Call.SysopName, "Sam Sysop");
  EXPECT_EQ(Port(), nullptr);
}

TEST_F(StartUpTest, TwoDigitDorinfoNameSelectsTheDorinfoReader) {
  Write("DORINFO12.DEF",
        "THE TEST BBS\r\nSAM\r\nSYSOP\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\nJO\r\nCALLER\r\nROSWELL, NM\r\n1\r\n20\r\n45\r\n");
  // The reader is chosen by the name, so two digits after DORINFO must count as well as one. The
  // caller's name is joined from two lines of the file, JO and CALLER.
  Write("DOOR.CFG", "DORINFO12.DEF\r\nBBS\r\nSam\r\nSysop\r\n");
  EXPECT_EQ(Run("DOOR.CFG"), -1);
  EXPECT_EQ(Caller.DropFileType, 6);
  EXPECT_EQ(Caller.UserName, "JO CALLER");
  EXPECT_EQ(Caller.TimeLeftMinutes, 45);
}

}  // namespace

namespace {

class Door32StartUpTest : public StartUpTest {
 protected:
  // Writes a configuration that points to DOOR32.SYS, and a drop file in which only the line type
  // and the handle vary.
  void Door32(const std::string& type, const std::string& handle) {
    Write("DOOR.CFG", "DOOR32.SYS\r\nBBS\r\nSam\r\nSysop\r\n");
    Write("DOOR32.SYS", type + "\r\n" + handle +
                            "\r\n38400\r\nMystic\r\n1\r\nJane Doe\r\nJD\r\n50\r\n45\r\n1\r\n2\r\n");
  }
};

// Only type 2 with a handle of 0 or more yields a socket: 0 is a valid descriptor, -1 is none, and
// the handle 4 of type 1 is not taken as one. FossilMode is 1 in every case.
TEST_F(Door32StartUpTest, EveryFormIsAnInheritedLine) {
  struct Case {
    const char* type;
    const char* handle;
    int32_t socket;
  } cases[] = {{"0", "-1", -1}, {"0", "0", -1}, {"1", "4", -1}, {"2", "-1", -1}, {"2", "9", 9}, {"2", "0", 0}};
  for (const auto& c : cases) {
    // Clears the LineSocket of the case before, which could otherwise be taken for this one's.
    ResetCallState();
    ResetCallerRecord();
    Door32(c.type, c.handle);
    // Goes through the steps singly, so that no port is opened on made-up handles such as 9. The
    // order matters: the arguments name the configuration, and the configuration gives the drop
    // file's path.
    ReadCallArguments("DOOR.CFG");
    ReadDoorConfiguration();
    DropReadOutcome outcome = ReadDropFile(Call.DropFilePath);
    ASSERT_TRUE(outcome);
    ActOnDropFile(outcome);
    EXPECT_EQ(Call.FossilMode, 1) << c.type << "/" << c.handle;
    EXPECT_EQ(Call.LineSocket, c.socket) << c.type << "/" << c.handle;
  }
}

TEST_F(Door32StartUpTest, ASocketHandleBecomesTheCallersLine) {
  int sv[2];
  // sv[0] is the handle the BBS passes on; sv[1] plays the caller at the other end.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Door32("2", std::to_string(sv[0]));
  EXPECT_EQ(Run("DOOR.CFG UTF8"), -1);
  ASSERT_NE(Port(), nullptr);
  EXPECT_EQ(Port()->PollDescriptor(), sv[0]);
  EXPECT_EQ(Call.CallerUtf8, 1);
  // Through the filters: the glyphs in UTF-8 (255 is a blank, U+00A0).
  Port()->SendString("\xc4\xff");
  Port()->Flush();
  char got[16] = {};
  // Character 0xC4 becomes three bytes and 255 becomes two, five in all.
  ASSERT_EQ(read(sv[1], got, sizeof got), 5);
  EXPECT_EQ(std::string(got, 5), "\xe2\x94\x80\xc2\xa0");
  // In CP437 the 255 goes out doubled, as telnet wants it.
  Call.CallerUtf8 = 0;
  // 255 is telnet's command byte, so a literal one has to be sent twice.
  Port()->SendString("\xff");
  Port()->Flush();
  ASSERT_EQ(read(sv[1], got, sizeof got), 2);
  EXPECT_EQ(std::string(got, 2), "\xff\xff");
  InstallPort(nullptr);
  // The BBS's socket stays open and connected after the door let it go.
  EXPECT_EQ(write(sv[1], "x", 1), 1);
  // Does not block, so a lost byte fails the test instead of hanging it.
  EXPECT_EQ(recv(sv[0], got, 1, MSG_DONTWAIT), 1);
  close(sv[0]);
  close(sv[1]);
}

TEST_F(Door32StartUpTest, LocalOnTheCommandLineReadsNoDropFile) {
  Door32("2", "9");
  EXPECT_EQ(Run("DOOR.CFG LOCAL"), -1);
  EXPECT_EQ(Caller.LocalMode, 1);
  // Had the drop file been read, this would be 9.
  EXPECT_EQ(Call.LineSocket, -1);
  EXPECT_EQ(Port(), nullptr);
}

}  // namespace
