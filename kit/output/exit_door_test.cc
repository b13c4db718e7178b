/*
 * Runs ExitDoor against a real drop file and a fake port, then checks what the caller received,
 * what the file holds and what the local screen shows. SetUp writes a DOOR.SYS, reads it in and
 * then changes TimeLeft, so a rewrite shows up as a changed line. Exit turns the ProgramEnded
 * thrown by EndProgram into a status. The sent bytes and the close count live in the fixture
 * because the port is gone by the time they are checked.
 */
#include "kit/output/exit_door.h"

#include <gtest/gtest.h>

#include "dropfiles/read_drop_file.h"
#include "kit/line/remote.h"
#include "kit/output/program_exit.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"
#include "testsupport/call_reset.h"
#include "testsupport/drop_test_support.h"

using namespace droptest;

namespace {

// The characters of one local-screen row, trailing blanks removed.
std::string ScreenRow(int row) {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(Screen().GetCell(row, c).ch);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// What the caller's line saw; it outlives the port, which ExitDoor closes
// and the kit then destroys.
struct LineLog {
  std::string sent;
  int closes = 0;
};

class LoggingPort : public SerialPort {
 public:
  explicit LoggingPort(LineLog& log) : log_(log) {}
  void Close() override { ++log_.closes; }
  void EmptyReceiveBuffer() override {}
  int CharsWaiting() override { return 0; }
  int ReadChar() override { return 0; }
  bool CarrierLost() override { return false; }
  void SendString(std::string_view bytes) override { log_.sent.append(bytes); }
  void SendChar(char c) override { log_.sent += c; }

 private:
  LineLog& log_;
};

class ExitDoorTest : public DropFileTest {
 protected:
  void SetUp() override {
    ResetCall();
    DropFileTest::SetUp();
    // Without this, EndProgram would exit the whole test process.
    SetEndProgramThrows(true);
    DoorName = "Zarkane";
    Call.SystemName = "  UFO BBS ";
    InstallPort(std::make_unique<LoggingPort>(line_));
    // A DOOR.SYS call with 60 minutes.
    std::vector<std::string> door(52);
    door[0] = "COM1:";
    door[1] = "2400";
    door[6] = "N";
    door[18] = "60";
    door[32] = "C:\\";
    door[33] = "C:\\";
    WriteLines("DOOR.SYS", door);
    DropReadOutcome outcome = ReadDropFile(Path("DOOR.SYS"));
    ASSERT_TRUE(outcome);
    Call.DropFilePath = outcome.drop_file_path;
    Caller.TimeLeft = 42;
    Caller.LocalDisplay = -1;
  }
  void TearDown() override {
    DropFileTest::TearDown();
    ResetCall();
  }
  // Runs ExitDoor and gives its exit status.
  int Exit(const char* mode) {
    try {
      ExitDoor(mode);
    } catch (const ProgramEnded& e) {
      return e.status;
    }
    ADD_FAILURE() << "ExitDoor returned";
    return -1;
  }
  std::string DoorSysLine(int line) {
    std::string bytes = Slurp(Path("DOOR.SYS"));
    size_t pos = 0;
    for (int i = 1; i < line; ++i) pos = bytes.find("\r\n", pos) + 2;
    return bytes.substr(pos, bytes.find("\r\n", pos) - pos);
  }
  LineLog line_;
};

TEST_F(ExitDoorTest, LowerCaseYSaysGoodbyeWritesTheDropFileAndClosesTheLine) {
  Caller.AnsiGraphics = 0;
  Caller.PrinterOn = -1;
  EXPECT_EQ(Exit("y"), 0);
  const std::string& sent = line_.sent;
  // Plain text: 26 blanks before the 27 characters (26.5 goes to the even 26).
  EXPECT_NE(sent.find(std::string(26, ' ') + "Thank you for using Zarkane\r\n"), std::string::npos)
      << sent;
  // A run of 27 blanks also contains 26, so the check above needs this one to pin the count.
  EXPECT_EQ(sent.find(std::string(27, ' ') + "Thank"), std::string::npos);
  // The system name loses its outer blanks first; 34 characters then leave (80 - 34) / 2 = 23.
  EXPECT_NE(sent.find(std::string(23, ' ') + "Please wait while UFO BBS reloads."), std::string::npos)
      << sent;
  EXPECT_EQ(DoorSysLine(19), "42");
  EXPECT_EQ(DoorSysLine(7), "Y");
  EXPECT_EQ(Port(), nullptr);
  EXPECT_EQ(line_.closes, 1);
}

TEST_F(ExitDoorTest, AnsiCallersGetTheFarewellCentredByShowText) {
  Caller.AnsiGraphics = -1;
  Caller.ColourAllowed = -1;
  EXPECT_EQ(Exit("Y"), 0);
  // 27 characters start in column 26, 34 in column 23; the door's name in
  // light red, the system's in light magenta, each line in its own colour.
  const std::string esc = "\x1b";
  const std::string reset = esc + "[0m";
  // The first line end moves to row 2; the farewell's own end and the next NewLines lead to row 4.
  // There 34 characters from column 23 end in column 56, so the closing blank goes to column 57.
  EXPECT_EQ(line_.sent,
            "\r\n" +
                esc + "[2;26f" + esc + "[1;33;40mThank you for using " + reset + esc +
                "[1;31;40mZarkane" + reset + esc + "[1;33;40m" + reset + "\r\n" +
                "\r\n" +
                esc + "[4;23f" + esc + "[1;36;40mPlease wait while " + reset + esc +
                "[1;35;40mUFO BBS" + reset + esc + "[1;36;40m reloads." + reset +
                esc + "[4;57f" + esc + "[1;37;40m " + reset + "\r\n");
  bool found = false;
  for (int row = 1; row <= 23; ++row) {
    std::string text = ScreenRow(row);
    size_t at = text.find("Thank you for using Zarkane");
    if (at != std::string::npos) {
      found = true;
      EXPECT_GT(at, 20u) << text;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(ExitDoorTest, ALongDoorNameIsIndentedAsIfCutTo78) {
  DoorName = std::string(90, 'Z');
  // 20 + 90 = 110 characters count as 78, which gives (80 - 78) / 2 = 1. The name itself is still
  // sent whole.
  EXPECT_EQ(FarewellIndent("Thank you for using " + DoorName), 1);
  EXPECT_EQ(FarewellIndent(std::string(77, 'x')), 2);  // 1.5 goes to 2
  EXPECT_EQ(FarewellIndent(std::string(75, 'x')), 2);  // 2.5 goes to 2
  EXPECT_EQ(FarewellIndent(""), 40);
  Caller.AnsiGraphics = 0;
  EXPECT_EQ(Exit("Y"), 0);
  EXPECT_NE(line_.sent.find("\n Thank you for using " + DoorName), std::string::npos);
}

TEST_F(ExitDoorTest, OtherModesEndSilentlyButStillWriteTheDropFile) {
  EXPECT_EQ(Exit("N"), 0);
  EXPECT_EQ(line_.sent, "");
  EXPECT_EQ(DoorSysLine(19), "42");
}

TEST_F(ExitDoorTest, TheLocalCommandLineWritesNothing) {
  Call.CommandLine = "LOCAL";
  // The file still says 60 while TimeLeft is 42, so a write would change these bytes.
  std::string before = Slurp(Path("DOOR.SYS"));
  EXPECT_EQ(Exit("Y"), 0);
  EXPECT_EQ(Slurp(Path("DOOR.SYS")), before);
  EXPECT_EQ(line_.sent, "");
  bool shown = false;
  for (int row = 1; row <= 23; ++row) shown = shown || ScreenRow(row) == "Returning you to DOS";
  EXPECT_TRUE(shown);
}

TEST_F(ExitDoorTest, TypesFiveAndNineWriteNothingAndShowNoError) {
  for (int type : {5, 9}) {
    Caller.DropFileType = static_cast<int16_t>(type);
    std::string before = Slurp(Path("DOOR.SYS"));
    Screen().Reset();
    // The first pass removes the port, so type 9 also covers an exit with no port installed.
    EXPECT_EQ(Exit("N"), 0);
    EXPECT_EQ(Slurp(Path("DOOR.SYS")), before);
    // The banner's message goes to row 20, so an empty row means it was not shown.
    EXPECT_EQ(ScreenRow(20), "");
  }
}

TEST_F(ExitDoorTest, AnUnknownTypeShowsTheWriteErrorAndStillEndsNormally) {
  Caller.DropFileType = 13;
  int64_t before = MonotonicMilliseconds();
  EXPECT_EQ(Exit("N"), 0);
  EXPECT_EQ(ScreenRow(20), std::string(19, ' ') + "Error writing System File!!");
  // Six letters of eight columns span columns 20 to 67. The count is needed because the attribute
  // check alone would pass if no "#" were drawn.
  int fill = 0;  // the banner's letters, drawn in "#" blinking white on red
  for (int row = 8; row <= 15; ++row)
    for (int column = 20; column < 20 + 6 * 8; ++column)
      if (Screen().GetCell(row, column).ch == '#') {
        ++fill;
        EXPECT_EQ(Screen().GetCell(row, column).attr, 0xCF);
      }
  EXPECT_GT(fill, 30);
  // The banner's WaitSeconds(4) really sleeps, so this test takes at least four seconds.
  EXPECT_GE(MonotonicMilliseconds() - before, 4000);
  EXPECT_EQ(Port(), nullptr);
}

}  // namespace
