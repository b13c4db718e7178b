// A caller's call end to end: the real door started as a BBS starts it, both
// screens read through a terminal emulator.
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/screen/cp437.h"
#include "support/call_harness.h"

namespace {

// Keys of the sysop's terminal (xterm).
const char* const kUp = "\x1b[A";
const char* const kDown = "\x1b[B";
const char* const kHome = "\x1b[H";
const char* const kF5 = "\x1b[15~";
const char* const kF8 = "\x1b[19~";
const char* const kF10 = "\x1b[21~";
// This single byte also begins the longer key sequences above, so the tests send it by itself and
// then wait for the screen to change before typing more.
const char* const kEsc = "\x1b";

const char* const kPressEnter = "Press (ENTER) to Continue";

// Returns the file's bytes unchanged, CR LF included, which LineOf and the drop file comparisons
// count on. A file that cannot be opened gives an empty string and no error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Line n (from 1) of a text file with CR LF line ends.
std::string LineOf(const std::string& text, int n) {
  // start is the offset where the current line begins, and each pass moves it past one CR LF. For
  // "a\r\nb\r\nc" and n = 2, the CR LF is found at 1, start becomes 3 and the result is "b".
  size_t start = 0;
  for (int i = 1; i < n && start != std::string::npos; ++i) {
    start = text.find("\r\n", start);
    if (start != std::string::npos) start += 2;
  }
  // A text with fewer than n lines gives an empty string, just as a blank line does, so callers
  // compare with the exact value they expect.
  if (start == std::string::npos) return "";
  // A last line without CR LF works too: find gives npos, the length becomes huge, and substr cuts
  // it off at the end of the text.
  return text.substr(start, text.find("\r\n", start) - start);
}

// The sample BBS without its menu screens, so that the menu says so.
void WithoutMenuFiles(const ScratchDirectory& dir) {
  // The copy has to come first, as it would otherwise put back what is removed below. The results
  // of the removals are ignored, so a menu file that is absent does no harm.
  dir.CopySample();
  std::remove((dir.Path() + "/main.ans").c_str());
  std::remove((dir.Path() + "/main.asc").c_str());
}

// Only fills in the options; the door starts when a CallHarness is built from them. Tests that
// need a fake clock, another program or an environment change the fields between these two steps.
CallOptions DoorCall(const ScratchDirectory& dir, CallerLine line, std::vector<std::string> args) {
  CallOptions options;
  options.directory = dir.Path();
  options.line = line;
  options.args = std::move(args);
  options.caller_rows = 24;
  return options;
}

// The caller reaches the main menu: title, ENTER, the row-22 line.
void ToTheMenu(CallHarness& call) {
  // A fatal assertion in a helper leaves the helper but not the test that called it. When this
  // wait fails the test runs on and reports more failures, so the first one is the one to read.
  ASSERT_TRUE(call.WaitCaller(kPressEnter, 15000)) << call.Caller().Text();
  EXPECT_TRUE(call.Caller().Contains("Online UFO Database")) << call.Caller().Text();
  call.TypeCaller("\r");
  ASSERT_TRUE(call.WaitCaller("Node Number :", 8000)) << call.Caller().Text();
}

// The minutes-left figure of the sysop's status line (row 25, ending in
// column 73).
int StatusTimeLeft(CallHarness& call) {
  // atoi skips leading blanks and gives 0 where it finds no number, so a status line not drawn yet
  // reads as 0 minutes. Wait for text of that line, such as HOME=Help, before relying on the
  // figure.
  std::string field = call.Sysop().Span(25, 69, 73);
  return std::atoi(field.c_str());
}

TEST(CallTest, LocalCallAlone) {
  ScratchDirectory dir;
  dir.CopySample();
  // Read before the door starts, so that the comparison at the end shows that a local call leaves
  // the drop file byte for byte as it was.
  std::string drop_before = ReadText(dir.Path() + "/DOOR.SYS");
  CallHarness call(DoorCall(dir, CallerLine::kNone, {"LOCAL"}));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitSysop(kPressEnter, 15000)) << call.Sysop().Text();
  EXPECT_NE(call.Sysop().Row(24).find("SysOp"), std::string::npos) << call.Sysop().Row(24);
  call.TypeSysop("\r");
  ASSERT_TRUE(call.WaitSysop("Node Number :", 8000)) << call.Sysop().Text();
  call.TypeSysop("q");
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
  EXPECT_TRUE(call.Sysop().Contains("Returning you to DOS")) << call.Sysop().Text();
  EXPECT_EQ(ReadText(dir.Path() + "/DOOR.SYS"), drop_before);
}

TEST(CallTest, LocalCallEndsCleanlyOnSigterm) {
  ScratchDirectory dir;
  dir.CopySample();
  CallHarness call(DoorCall(dir, CallerLine::kNone, {"LOCAL"}));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitSysop(kPressEnter, 15000)) << call.Sysop().Text();
  // With no caller on a line, the signal must end in the same farewell and exit code 0 as a normal
  // quit. The same signal during a caller's call has to read as a lost carrier, which
  // HangUpSignalEndsTheCallLikeCarrierLoss checks.
  call.SendSignal(SIGTERM);
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
  EXPECT_TRUE(call.Sysop().Contains("Returning you to DOS")) << call.Sysop().Text();
}

// Runs each of its tests once for each kind of caller line listed in the INSTANTIATE_TEST_SUITE_P
// below. The arguments must agree with the line given to DoorCall, so tests take both from the
// same parameter.
class RemoteCallTest : public ::testing::TestWithParam<CallerLine> {
 protected:
  std::vector<std::string> Args() const {
    // The FOSSIL line needs the extra switch; the UART line runs on the configuration file alone.
    if (GetParam() == CallerLine::kFossil) return {"DOOR.CFG", "/FD"};
    return {"DOOR.CFG"};
  }
};

TEST_P(RemoteCallTest, TitleMenuAndQuit) {
  ScratchDirectory dir;
  WithoutMenuFiles(dir);
  CallHarness call(DoorCall(dir, GetParam(), Args()));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  // Shown, then overwritten by the row-22 line as the screen scrolls.
  EXPECT_NE(call.Caller().Received().find("File not found!"), std::string::npos);
  // Node, date and time centred on row 22.
  std::string row22 = call.Caller().Row(22);
  EXPECT_NE(row22.find("Node Number :  1 Date : "), std::string::npos) << row22;
  EXPECT_NE(row22.find(" Time : "), std::string::npos) << row22;
  // The sysop sees the caller's screen on rows 1-23 and the status line below.
  ASSERT_TRUE(call.WaitSysop("Node Number :", 3000)) << call.Sysop().Text();
  // The caller's row is held in the door's CP437 bytes and the sysop's in UTF-8, so the caller's
  // is converted before the two are compared.
  EXPECT_EQ(call.Sysop().Row(22), Cp437ToUtf8(row22));
  EXPECT_NE(call.Sysop().Row(24).find("ADA WATCHER"), std::string::npos) << call.Sysop().Row(24);
  EXPECT_NE(call.Sysop().Row(25).find("HOME=Help"), std::string::npos) << call.Sysop().Row(25);
  EXPECT_FALSE(call.Caller().Contains("HOME=Help"));

  call.TypeCaller("q");
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0) << call.ErrorOutput();
  EXPECT_TRUE(call.Caller().Contains("Thank you for using Quorvex's Zarkane")) << call.Caller().Text();
  EXPECT_TRUE(call.Caller().Contains("Please wait while The Flying Saucer BBS reloads."));
  EXPECT_TRUE(call.Sysop().Contains("Thank you for using")) << "the sysop saw it too";
  // The drop file is written back with the minutes left.
  std::string door_sys = call.ReadDoorFile("DOOR.SYS");
  ASSERT_FALSE(door_sys.empty());
  EXPECT_NE(door_sys.find("\r\nADA WATCHER\r\n"), std::string::npos);
  // 60 minutes, less one when a minute began during the call.
  std::string left = LineOf(door_sys, 19);
  EXPECT_TRUE(left == "60" || left == "59") << door_sys;
}

TEST_P(RemoteCallTest, TheSysopSeesTheCallersMenuScreen) {
  ScratchDirectory dir;
  dir.CopySample();
  CallHarness call(DoorCall(dir, GetParam(), Args()));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  ASSERT_TRUE(call.WaitSysop("Node Number :", 3000));
  // The wait above proves only that one line has arrived. The pause lets the rest of the screen
  // and the final cursor move come in before all the rows are compared.
  call.Pump(300);
  // Row for row, in the PC glyphs the sysop's terminal draws.
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(call.Sysop().Row(row), Cp437ToUtf8(call.Caller().Row(row))) << "row " << row;
  // Row 10, column 33 is where the menu takes its answer, so the cursor must come back there after
  // everything else is drawn.
  EXPECT_EQ(call.Caller().CursorRow(), 10);
  EXPECT_EQ(call.Caller().CursorColumn(), 33);
}

TEST_P(RemoteCallTest, TheLineSurvivesTheIdleRefresh) {
  if (!CallHarness::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";
  ScratchDirectory dir;
  WithoutMenuFiles(dir);
  CallOptions options = DoorCall(dir, GetParam(), Args());
  // The fake clock has to be asked for before the harness is built. It starts with no offset, so
  // the title and menu come up at normal time, and SetFakeTime jumps ahead later.
  options.fake_time = "+0";
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  // 52 seconds idle: the line is closed and opened again, more than once.
  call.SetFakeTime("+52");
  call.Pump(7000);
  EXPECT_FALSE(call.Exited()) << call.Sysop().Text();
  // This key has to travel over the reopened line, and so does the farewell that answers it; a
  // door that merely kept running would not pass.
  call.TypeCaller("q");
  ASSERT_TRUE(call.WaitCaller("Thank you for using", 8000)) << call.Caller().Text();
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
}

TEST_P(RemoteCallTest, CarrierDroppedAtTheMenu) {
  ScratchDirectory dir;
  WithoutMenuFiles(dir);
  CallHarness call(DoorCall(dir, GetParam(), Args()));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  // A copy of what has arrived up to now. Its size is where the later search starts, so only
  // output sent after the drop can fail the check for a farewell.
  std::string seen_by_caller = call.Caller().Received();
  call.DropCarrier();
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0) << call.ErrorOutput();
  EXPECT_TRUE(call.Sysop().Contains("Carrier lost ... Loading The Flying Saucer BBS")) << call.Sysop().Text();
  EXPECT_EQ(call.Caller().Received().find("Thank you", seen_by_caller.size()), std::string::npos);
  EXPECT_FALSE(call.ReadDoorFile("DOOR.SYS").empty());
  EXPECT_FALSE(call.DoorFileExists("HXWERK.ERR"));
}

// The names end in Uart or Fossil. Any other line kind added here would also be named Fossil, and
// googletest refuses duplicate names, so extend the lambda along with the list.
INSTANTIATE_TEST_SUITE_P(Lines, RemoteCallTest, ::testing::Values(CallerLine::kUart, CallerLine::kFossil),
                         [](const auto& info) { return info.param == CallerLine::kUart ? "Uart" : "Fossil"; });

TEST(CallTest, HangUpSignalEndsTheCallLikeCarrierLoss) {
  ScratchDirectory dir;
  WithoutMenuFiles(dir);
  CallHarness call(DoorCall(dir, CallerLine::kUart, {"DOOR.CFG"}));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  call.SendSignal(SIGTERM);
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
  EXPECT_TRUE(call.Sysop().Contains("Carrier lost ...")) << call.Sysop().Text();
}

TEST(CallTest, SysopKeysDuringTheMenu) {
  ScratchDirectory dir;
  WithoutMenuFiles(dir);
  CallHarness call(DoorCall(dir, CallerLine::kUart, {"DOOR.CFG"}));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  ASSERT_TRUE(call.WaitSysop("HOME=Help", 3000));
  // The later figures are measured from this one, so the test does not depend on whether a minute
  // has already passed. The check that it is above 50 also catches a field that could not be read,
  // which would give 0.
  const int left = StatusTimeLeft(call);
  EXPECT_GT(left, 50);

  // A minute that begins meanwhile takes one more off.
  auto shows = [&](int expected) {
    // Reads the status line afresh on each try, since the redraw comes some time after the key.
    // From 60, one Up must show 65 or 64, and the two Downs after it 55 or 54.
    return call.WaitFor([&] {
      int now = StatusTimeLeft(call);
      return now == expected || now == expected - 1;
    }, 3000);
  };
  call.TypeSysop(kUp);
  EXPECT_TRUE(shows(left + 5)) << call.Sysop().Row(25);
  call.TypeSysop(kDown);
  call.TypeSysop(kDown);
  EXPECT_TRUE(shows(left - 5)) << call.Sysop().Row(25);

  call.TypeSysop(kHome);
  EXPECT_TRUE(call.WaitSysop("F10=Chat", 3000)) << call.Sysop().Row(25);
  call.TypeSysop(kHome);
  // The second HOME must take the help away again. This waits for text to vanish, which WaitSysop
  // cannot express, hence the condition of its own.
  EXPECT_TRUE(call.WaitFor([&] { return !call.Sysop().Contains("F10=Chat"); }, 3000));

  // A chat: both sides type, ESC ends it, ENTER puts the menu back.
  call.TypeSysop(kF10);
  ASSERT_TRUE(call.WaitCaller("Sysop CHAT active at", 3000)) << call.Caller().Text();
  call.TypeCaller("hello from the caller\r");
  ASSERT_TRUE(call.WaitSysop("hello from the caller", 3000)) << call.Sysop().Text();
  call.TypeSysop("hi from the sysop\r");
  ASSERT_TRUE(call.WaitCaller("hi from the sysop", 3000)) << call.Caller().Text();
  call.Pump(200);
  call.TypeSysop(kEsc);
  ASSERT_TRUE(call.WaitCaller("Sysop CHAT ended at", 3000)) << call.Caller().Text();
  call.TypeCaller("\r");
  ASSERT_TRUE(call.WaitFor([&] { return !call.Caller().Contains("Sysop CHAT"); }, 3000)) << call.Caller().Text();
  EXPECT_TRUE(call.Caller().Contains("Node Number :")) << "the menu's screen is back";

  // F8 ends the call from the sysop's side, yet the caller still gets the normal farewell and the
  // door exits with 0.
  call.TypeSysop(kF8);
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
  EXPECT_TRUE(call.Caller().Contains("Thank you for using")) << call.Caller().Text();
}

TEST(CallTest, InactivityEndsTheCall) {
  if (!CallHarness::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";
  ScratchDirectory dir;
  WithoutMenuFiles(dir);
  CallOptions options = DoorCall(dir, CallerLine::kUart, {"DOOR.CFG"});
  options.fake_time = "+0";
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  // 400 seconds is 6 minutes 40, past the 5-minute keyboard limit but far below the 60 minutes of
  // the call, so only inactivity can end it.
  call.SetFakeTime("+400");
  ASSERT_TRUE(call.WaitCaller("Keyboard timeout after 5.0 minutes . . .", 8000)) << call.Caller().Text();
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
  EXPECT_TRUE(call.Caller().Contains("Thank you for using"));
}

TEST(CallTest, TimeTakenAwayEndsTheCall) {
  ScratchDirectory dir;
  WithoutMenuFiles(dir);
  CallHarness call(DoorCall(dir, CallerLine::kUart, {"DOOR.CFG"}));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  // 60 minutes: twelve times 5 less leaves none.
  for (int i = 0; i < 12; ++i) call.TypeSysop(kDown);
  // The twelve keys are sent without waiting for the status line between them. A minute that
  // begins meanwhile only brings the end nearer, so the outcome is the same.
  ASSERT_TRUE(call.WaitCaller("Sorry, but your time has expired!", 5000)) << call.Caller().Text();
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
  // Written back with no minutes left.
  EXPECT_EQ(LineOf(call.ReadDoorFile("DOOR.SYS"), 19), "0");
}

TEST(CallTest, PromptAnswerSurvivesTheChat) {
  // At the title's prompt the caller's unseen answer waits while the sysop
  // chats; ENTER afterwards continues to the menu.
  ScratchDirectory dir;
  WithoutMenuFiles(dir);
  CallHarness call(DoorCall(dir, CallerLine::kUart, {"DOOR.CFG"}));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitCaller(kPressEnter, 15000)) << call.Caller().Text();
  // Typed without ENTER, so the answer is still open when the chat starts. The pause after it
  // gives the letters time to reach the door before the sysop's key does.
  call.TypeCaller("abc");
  call.Pump(200);
  call.TypeSysop(kF10);
  ASSERT_TRUE(call.WaitCaller("Sysop CHAT active at", 3000));
  call.Pump(100);
  call.TypeSysop(kEsc);
  ASSERT_TRUE(call.WaitCaller("Sysop CHAT ended at", 3000));
  call.TypeCaller("\r");
  EXPECT_TRUE(call.WaitCaller("Online UFO Database", 3000)) << "the title is back";
  // The first ENTER closed the chat and brought the title back; this second one completes the
  // answer at the title's prompt.
  call.TypeCaller("\r");
  ASSERT_TRUE(call.WaitCaller("Node Number :", 5000)) << call.Caller().Text();
}

TEST(CallTest, SysopShellGetsTheTerminal) {
  ScratchDirectory dir;
  WithoutMenuFiles(dir);
  // The sysop's "shell": reads a line from the terminal and leaves it in a file.
  dir.Write("shell.sh", "#!/bin/sh\nprintf 'shell here\\n'\nread line\necho \"$line\" > typed.txt\n");
  // The script is started as a program through SHELL, so it needs execute permission.
  chmod((dir.Path() + "/shell.sh").c_str(), 0755);
  CallOptions options = DoorCall(dir, CallerLine::kUart, {"DOOR.CFG"});
  options.environment = {{"SHELL", dir.Path() + "/shell.sh"}};
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  call.TypeSysop(kF5);
  ASSERT_TRUE(call.WaitCaller("Sysop has exited to DOS ...", 3000)) << call.Caller().Text();
  ASSERT_TRUE(call.WaitSysop("shell here", 3000)) << call.Sysop().Text();
  // The script's read ends at a newline, but this key is a carriage return. It works only if the
  // door has put the terminal back into its normal line mode, which turns one into the other.
  call.TypeSysop("typed in the shell\r");
  ASSERT_TRUE(call.WaitCaller("I'm back. Thanks for waiting!", 5000)) << call.Caller().Text();
  // Read after the caller is told that the sysop is back, when the script has ended and its file
  // is complete. The script writes to a relative path, so this also shows that it ran in the
  // door's directory.
  EXPECT_EQ(call.ReadDoorFile("typed.txt"), "typed in the shell\n");
  call.TypeCaller("\r");
  ASSERT_TRUE(call.WaitCaller("Node Number :", 3000)) << "the menu's screen is back";
  ASSERT_TRUE(call.WaitSysop("HOME=Help", 3000)) << call.Sysop().Text();
  call.TypeCaller("q");
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
}

TEST(CallTest, StartUpFailures) {
  struct Case {
    std::vector<std::string> args;
    const char* config;  // DOOR.CFG's text, or nullptr
    const char* shown;
  } cases[] = {
      {{}, nullptr, "No Configuration file has been specified!"},
      {{"DOOR.CFG"}, "EXITINFO.BBS\r\nBBS\r\nSam\r\nSysop\r\n", "Configuration error!  You must specify"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    // With a null config nothing is written, and the directory stays empty.
    if (c.config) dir.Write("DOOR.CFG", c.config);
    CallOptions options = DoorCall(dir, CallerLine::kUart, c.args);
    if (c.args.empty()) {
      // Started with nothing by a BBS, not typed at a shell (which gets the
      // usage): standard input is no terminal.
      options.program = "/bin/sh";
      // exec replaces the shell with the door, so the exit code checked below is the door's own.
      options.args = {"-c", std::string("exec ") + ZARKANE_PATH + " </dev/null"};
    }
    CallHarness call(options);
    ASSERT_TRUE(call.Started()) << call.StartError();
    ASSERT_TRUE(call.WaitExit(15000));
    EXPECT_EQ(call.ExitCode(), 1);
    EXPECT_TRUE(call.Sysop().Contains(c.shown)) << call.Sysop().Text();
    EXPECT_EQ(call.Caller().Received(), "") << "nothing reaches the caller";
  }
}

TEST(CallTest, MissingConfigurationFileIsLogged) {
  ScratchDirectory dir;
  // No sample is copied, so the named file cannot exist. The exit code need only be nonzero here,
  // where the start-up failures above require exactly 1.
  CallHarness call(DoorCall(dir, CallerLine::kUart, {"NOSUCH.CFG"}));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitExit(15000));
  EXPECT_NE(call.ExitCode(), 0);
  EXPECT_NE(call.ReadDoorFile("HXWERK.ERR").find("53"), std::string::npos);
}

TEST(CallTest, FossilWithoutAUsableLine) {
  ScratchDirectory dir;
  dir.CopySample();
  CallOptions options = DoorCall(dir, CallerLine::kNone, {"DOOR.CFG", "/FD"});
  options.program = "/bin/sh";
  // This replaces the arguments given to DoorCall, so the command has to repeat them. Standard
  // input is closed outright and standard output goes to /dev/null, which leaves the door no line
  // on either.
  options.args = {"-c", std::string("exec ") + ZARKANE_PATH + " DOOR.CFG /FD <&- >/dev/null"};
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitExit(20000));
  EXPECT_TRUE(call.Sysop().Contains("Fossil driver not initialized!")) << call.Sysop().Text();
}

TEST(CallTest, BbsOnAPtyKeepsTheSysopViewOffTheCallersLine) {
  ScratchDirectory dir;
  WithoutMenuFiles(dir);
  CallHarness call(DoorCall(dir, CallerLine::kFossilControllingTerminal, {"DOOR.CFG", "/FD"}));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  // HOME=Help belongs to the sysop's status line and serves as the mark of that view: were the
  // view drawn on the caller's line, the text would appear here.
  EXPECT_FALSE(call.Caller().Contains("HOME=Help")) << call.Caller().Text();
  call.TypeCaller("q");
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
}

}  // namespace
