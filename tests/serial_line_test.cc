// The caller's line as the door leaves it: raw for the call and given back as
// the BBS had it, a BBS's pty hanging up under the door, and a COM port that
// cannot be opened.
#include <termios.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/call_harness.h"

namespace {

// Copies the sample into the directory first. The options keep only its path, so the directory
// must outlive the harness that gets them. Both fossil lines add /FD, since there the harness puts
// the caller's pty on standard input and output; for kUart it passes the pty's path in a ZARK_COM
// variable instead.
CallOptions DoorOnTheSample(const ScratchDirectory& dir, CallerLine line) {
  dir.CopySample();
  CallOptions options;
  options.directory = dir.Path();
  options.line = line;
  options.args = {"DOOR.CFG"};
  if (line == CallerLine::kFossil || line == CallerLine::kFossilControllingTerminal)
    options.args.push_back("/FD");
  return options;
}

// Returns void because a failed ASSERT returns without a value. Each key waits for its prompt, so
// none is typed ahead of the door.
void ToTheMenu(CallHarness& call) {
  ASSERT_TRUE(call.WaitCaller("ENTER", 15000)) << call.Caller().Text();
  call.TypeCaller("\r");
  ASSERT_TRUE(call.WaitCaller("Node Number :", 8000)) << call.Caller().Text();
}

// Compares the four flag words only; control characters and line speeds are left out.
bool SameLine(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

class SerialLineTest : public ::testing::TestWithParam<CallerLine> {};

TEST_P(SerialLineTest, RawForTheCallAndGivenBackAfterIt) {
  ScratchDirectory dir;
  CallHarness call(DoorOnTheSample(dir, GetParam()));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  termios during{};
  // Read only once the menu is up, when the door has already set the line for the call.
  ASSERT_TRUE(call.LineSettings(&during));
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG)) << "keys one at a time, no echo by the line";
  EXPECT_FALSE(during.c_oflag & OPOST) << "bytes go out as the door sends them";
  EXPECT_FALSE(during.c_iflag & ICRNL);
  EXPECT_TRUE(during.c_iflag & IXON) << "flow control 3: XON/XOFF";
  EXPECT_TRUE(during.c_cflag & CRTSCTS) << "flow control 3: RTS/CTS";
  call.TypeCaller("q");
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0) << call.ErrorOutput();
  termios after{};
  // Still readable after the exit because the harness holds its own descriptor on the caller's
  // side of the pty.
  ASSERT_TRUE(call.LineSettings(&after));
  EXPECT_TRUE(SameLine(after, call.InitialLineSettings()));
}

TEST_P(SerialLineTest, GivenBackAfterAHangUpSignalToo) {
  ScratchDirectory dir;
  CallOptions options = DoorOnTheSample(dir, GetParam());
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  // The signal goes straight to the process and the pty stays up, so its settings can still be
  // read. ExitCode gives -1 for a process killed by a signal, so the 0 below shows that the door
  // handled SIGHUP and ended by itself.
  call.SendSignal(SIGHUP);
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0) << call.ErrorOutput();
  termios after{};
  ASSERT_TRUE(call.LineSettings(&after));
  EXPECT_TRUE(SameLine(after, call.InitialLineSettings()));
  EXPECT_FALSE(call.DoorFileExists("HXWERK.ERR"));
}

INSTANTIATE_TEST_SUITE_P(Lines, SerialLineTest,
                         ::testing::Values(CallerLine::kUart, CallerLine::kFossil),
                         [](const auto& info) {
                           // Everything but kUart is named Fossil; a third value in the list needs
                           // a name of its own, since gtest wants them unique.
                           return info.param == CallerLine::kUart ? "Uart" : "Fossil";
                         });

TEST(SerialLineTest, BbsPtyHangingUpIsCarrierLoss) {
  // The door's controlling terminal is the caller's pty: the hang-up arrives
  // as SIGHUP from the kernel.
  ScratchDirectory dir;
  CallHarness call(DoorOnTheSample(dir, CallerLine::kFossilControllingTerminal));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ToTheMenu(call);
  std::string drop_before = call.ReadDoorFile("DOOR.SYS");
  call.DropCarrier();
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0) << call.ErrorOutput();
  std::string drop_after = call.ReadDoorFile("DOOR.SYS");
  EXPECT_FALSE(drop_after.empty()) << "written back";
  EXPECT_FALSE(call.DoorFileExists("HXWERK.ERR"));
}

TEST(SerialLineTest, ComPortThatCannotBeOpenedIsARunTimeError) {
  ScratchDirectory dir;
  CallOptions options = DoorOnTheSample(dir, CallerLine::kNone);
  options.args = {"DOOR.CFG"};  // UART mode, COM1 of the drop file
  // The harness sets no ZARK_COM name for kNone and applies these settings last, so this path is
  // the one the door gets.
  options.environment = {{"ZARK_COM1", dir.Path() + "/no-such-tty"}};
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitExit(20000));
  EXPECT_TRUE(call.Sysop().Contains("Device unavailable")) << call.Sysop().Text();
  std::string log = call.ReadDoorFile("HXWERK.ERR");
  EXPECT_NE(log.find("ERROR #  68"), std::string::npos) << log;
}

}  // namespace
