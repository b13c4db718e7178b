// The end-to-end harness itself, checked with small shell programs so that it
// is known to work before it drives the door.
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "support/call_harness.h"
#include "support/virtual_terminal.h"

namespace {

// Checks the terminal emulator by feeding it bytes, and the call harness by running /bin/sh
// scripts in the door's place. Shell fills in the options for a script, and they must be complete
// before the CallHarness is made, because making it starts the program. A test then waits for text
// on the caller's or the sysop's screen, types answers and reads the exit status after WaitExit.
// The scratch directory is declared before the call so that it is destroyed after it.
CallOptions Shell(const std::string& script, CallerLine line, const std::string& directory) {
  CallOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", script};
  options.line = line;
  options.directory = directory;
  return options;
}

TEST(VirtualTerminalTest, PcBytesStayBytes) {
  VirtualTerminal screen(25, 80, VirtualTerminal::Encoding::kBytes);
  // 9Bh is a glyph on a PC terminal, not the C1 CSI.
  screen.Feed("\xdb\xb0 \x9b\x80 ok\r\nline 2");
  // If 9Bh began a control sequence, it and some of the bytes after it would be missing from the
  // row.
  EXPECT_EQ(screen.Row(1), "\xdb\xb0 \x9b\x80 ok");
  EXPECT_EQ(screen.Row(2), "line 2");
  EXPECT_EQ(screen.Cell(1, 1).text, "\xdb");
  EXPECT_TRUE(screen.Contains("line 2"));
}

TEST(VirtualTerminalTest, ColoursCursorAndProbeAnswer) {
  VirtualTerminal screen(25, 80, VirtualTerminal::Encoding::kBytes);
  std::string answers;
  // The sink collects what the terminal sends back, and must be in place before the probe is fed.
  screen.SetAnswerSink([&](std::string_view a) { answers.append(a); });
  // X is bold red on blue. The reset before Y drops all three, so Y has only blink and cyan, and
  // its background reads as -1, the default.
  screen.Feed("\x1b[1;31;44mX\x1b[0m\x1b[5;36mY\x1b[10;33H");
  VirtualTerminal::CellInfo x = screen.Cell(1, 1);
  EXPECT_EQ(x.fg, 1);
  EXPECT_EQ(x.bg, 4);
  EXPECT_TRUE(x.bold);
  VirtualTerminal::CellInfo y = screen.Cell(1, 2);
  EXPECT_EQ(y.fg, 6);
  EXPECT_EQ(y.bg, -1);
  EXPECT_TRUE(y.blink);
  EXPECT_EQ(screen.CursorRow(), 10);
  EXPECT_EQ(screen.CursorColumn(), 33);
  screen.Feed("\x1b[6n");
  // The reply to ESC[6n is the cursor's row and column, here the 10 and 33 set above.
  EXPECT_EQ(answers, "\x1b[10;33R");
  // The third cell was never written and reads as a blank.
  EXPECT_EQ(screen.Span(1, 1, 3), "XY ");
}

TEST(VirtualTerminalTest, Utf8Screen) {
  VirtualTerminal screen(25, 80, VirtualTerminal::Encoding::kUtf8);
  // The block is three bytes in UTF-8 but a single character.
  screen.Feed("\xe2\x96\x88 block");
  EXPECT_EQ(screen.Row(1), "\xe2\x96\x88 block");
}

TEST(CallHarnessTest, UartModeSeparatesTheTwoScreens) {
  ScratchDirectory dir;
  // Standard output goes to the sysop's screen, while the caller's line is the device named in
  // ZARK_COM1. The stty call leaves that line changed for the check at the end.
  CallHarness call(Shell("printf 'hello sysop\\n'; printf 'hello caller\\r\\n' >\"$ZARK_COM1\";"
                         " stty raw -echo <\"$ZARK_COM1\"; exit 3",
                         CallerLine::kUart, dir.Path()));
  ASSERT_TRUE(call.Started()) << call.StartError();
  EXPECT_TRUE(call.WaitSysop("hello sysop")) << call.Sysop().Text();
  EXPECT_TRUE(call.WaitCaller("hello caller")) << call.Caller().Text();
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 3);
  EXPECT_FALSE(call.Sysop().Contains("hello caller"));
  EXPECT_FALSE(call.Caller().Contains("hello sysop"));
  termios now{};
  ASSERT_TRUE(call.LineSettings(&now));
  // ICANON is line-by-line input: on when the call started, off after stty raw.
  EXPECT_TRUE(call.InitialLineSettings().c_lflag & ICANON);
  EXPECT_FALSE(now.c_lflag & ICANON) << "the harness sees what the program left on the line";
}

TEST(CallHarnessTest, OtherPortAndEnvironment) {
  ScratchDirectory dir;
  // ${HOME-unset} gives its default only when HOME is not set at all; an empty HOME would print as
  // [].
  CallOptions options = Shell("printf '[%s][%s][%s]' \"$PCBDIR\" \"${HOME-unset}\" \"${ZARK_COM1-none}\""
                              " >\"$ZARK_COM4\"",
                              CallerLine::kUart, dir.Path());
  options.com_port = 4;
  // An empty value takes the variable out of the environment. With port 4 only ZARK_COM4 is set,
  // so the script prints "none" for ZARK_COM1.
  options.environment = {{"PCBDIR", "PCB"}, {"HOME", ""}};
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  EXPECT_TRUE(call.WaitCaller("[PCB][unset][none]")) << call.Caller().Text();
  EXPECT_TRUE(call.WaitExit());
}

TEST(CallHarnessTest, CallerTerminalAnswersTheProbe) {
  ScratchDirectory dir;
  // Raw mode passes the reply on without waiting for a line end, and -echo keeps it from being
  // sent back. The reply ESC[1;3R is six bytes, hence head -c 6; the time-out ends the wait when
  // no reply comes.
  const std::string probe =
      "stty raw -echo <\"$ZARK_COM1\"; printf 'ab\\033[6n' >\"$ZARK_COM1\";"
      " timeout 2 head -c 6 <\"$ZARK_COM1\" | od -An -c";
  {
    CallHarness call(Shell(probe, CallerLine::kUart, dir.Path()));
    ASSERT_TRUE(call.WaitExit());
    // Cursor at row 1, column 3 after "ab".
    EXPECT_TRUE(call.Sysop().Contains("[   1   ;   3   R")) << call.Sysop().Text();
  }
  {
    CallOptions options = Shell(probe, CallerLine::kUart, dir.Path());
    options.caller_answers_probe = false;  // a terminal without ANSI
    CallHarness call(options);
    ASSERT_TRUE(call.WaitExit());
    EXPECT_FALSE(call.Sysop().Contains("R")) << call.Sysop().Text();
  }
}

TEST(CallHarnessTest, FossilModeLineOnStandardInputAndOutputSysopOnTheTerminal) {
  ScratchDirectory dir;
  // Here the caller's line is the script's standard input and output, and the sysop is reached
  // through /dev/tty.
  CallHarness call(Shell("read line; echo \"caller said $line\"; read key </dev/tty;"
                         " echo \"sysop said $key\" >/dev/tty",
                         CallerLine::kFossil, dir.Path()));
  ASSERT_TRUE(call.Started()) << call.StartError();
  call.Pump(100);
  call.TypeCaller("abc\r");
  EXPECT_TRUE(call.WaitCaller("caller said abc")) << call.Caller().Text();
  call.TypeSysop("xyz\r");
  EXPECT_TRUE(call.WaitSysop("sysop said xyz")) << call.Sysop().Text();
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
}

TEST(CallHarnessTest, DroppedCarrierEndsTheLineAndFilesAreRead) {
  ScratchDirectory dir;
  // cat ends only at the end of its input, so the marker is written only after the carrier drops.
  // It also shows that the program lived on to finish its work.
  CallHarness call(Shell("echo ready; cat >/dev/null; echo gone >marker.txt",
                         CallerLine::kFossil, dir.Path()));
  EXPECT_TRUE(call.WaitCaller("ready"));
  EXPECT_FALSE(call.WaitExit(300)) << "still waiting for the caller";
  call.DropCarrier();
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
  EXPECT_TRUE(call.DoorFileExists("MARKER.TXT")) << "found without regard to case";
  EXPECT_EQ(call.ReadDoorFile("Marker.Txt"), "gone\n");
  EXPECT_EQ(call.ReadDoorFile("missing.txt"), "");
}

TEST(CallHarnessTest, CallersPtyAsControllingTerminalHangsUpWithSighup) {
  ScratchDirectory dir;
  // The line is now the controlling terminal, so a hang-up sends SIGHUP and kills the shell
  // instead of just ending its input. The sleep keeps it running until then.
  CallHarness call(Shell("tty; sleep 30", CallerLine::kFossilControllingTerminal, dir.Path()));
  EXPECT_TRUE(call.WaitCaller("/dev/pts/")) << call.Caller().Text();
  call.DropCarrier();
  ASSERT_TRUE(call.WaitExit());
  ASSERT_TRUE(WIFSIGNALED(call.ExitStatus()));
  EXPECT_EQ(WTERMSIG(call.ExitStatus()), SIGHUP);
}

TEST(CallHarnessTest, FakeTimeSetAndMovedWhileRunning) {
  if (!CallHarness::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";
  ScratchDirectory dir;
  // The read holds the script between the two dates, so the clock must be moved before Enter is
  // typed. Each date is a new process that starts with the time then set.
  CallOptions options = Shell("date -u '+year %Y'; read x; date -u '+year %Y'", CallerLine::kNone,
                              dir.Path());
  options.fake_time = "@2001-02-03 04:05:06";
  CallHarness call(options);
  EXPECT_TRUE(call.WaitSysop("year 2001")) << call.Sysop().Text();
  call.SetFakeTime("@2011-02-03 04:05:06");
  call.TypeSysop("\r");
  EXPECT_TRUE(call.WaitSysop("year 2011")) << call.Sysop().Text();
  EXPECT_TRUE(call.WaitExit());
}

TEST(CallHarnessTest, ProgramThatCannotStart) {
  ScratchDirectory dir;
  CallOptions options;
  options.program = dir.Path() + "/no-such-door";
  options.directory = dir.Path();
  CallHarness call(options);
  ASSERT_TRUE(call.WaitExit());
  // A program that cannot be started still counts as one that ran and exited, so WaitExit succeeds
  // and the reason is in the error output.
  EXPECT_EQ(call.ExitCode(), 126);
  EXPECT_NE(call.ErrorOutput().find("execve failed"), std::string::npos);
}

TEST(CallHarnessTest, SampleDirectoryCopies) {
  ScratchDirectory dir;
  dir.CopySample();
  dir.Write("extra.txt", "x\r\n");
  CallHarness call(Shell("ls", CallerLine::kNone, dir.Path()));
  ASSERT_TRUE(call.WaitExit());
  // The names are given in small letters here and in capitals below; either finds the file.
  EXPECT_TRUE(call.DoorFileExists("door.cfg"));
  EXPECT_TRUE(call.DoorFileExists("main.ans"));
  EXPECT_EQ(call.ReadDoorFile("EXTRA.TXT"), "x\r\n");
  EXPECT_TRUE(call.Sysop().Contains("extra.txt"));
}

}  // namespace
