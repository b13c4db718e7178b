// The door's waits on real lines: telnet commands that carry no key before
// a menu key on a socket line, and start-up with every probe answered at
// once on a clock that stands still (a wait for the line to fall quiet
// would then never end).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "support/call_harness.h"
#include "support/loopback_bbs.h"

namespace {

// The caller's end of a socket line: what arrived, and the probes answered.
class SocketCaller {
 public:
  explicit SocketCaller(int fd) : fd_(fd) {}
  void Send(const std::string& bytes) const {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads until `text` arrives after `from` or `timeout_ms` pass.
  bool WaitFor(const std::string& text, size_t from, int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
      if (received_.find(text, from) != std::string::npos) return true;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      received_.append(buffer, static_cast<size_t>(n));
      for (size_t at; (at = received_.find("\x1b[6n", answered_)) != std::string::npos;
           answered_ = at + 4)
        Send("\x1b[1;1R");
    }
    return received_.find(text, from) != std::string::npos;
  }
  size_t Mark() const { return received_.size(); }

 private:
  int fd_;
  std::string received_;
  size_t answered_ = 0;
};

TEST(LineWaitTest, TelnetCommandsBeforeAMenuKeyOnASocketLine) {
  ScratchDirectory dir;
  dir.CopySample();
  dir.Write("DOOR.CFG", "DOOR32.SYS\r\nSocket BBS\r\nSam\r\nSysop\r\n");
  LoopbackBbs bbs({BbsKind::kDoor32Socket, dir.Path(), {"DOOR.CFG", "CP437"}});
  ASSERT_TRUE(bbs.Started());
  const int line = ConnectLoopback(bbs.Port());
  ASSERT_GE(line, 0);
  SocketCaller caller(line);
  ASSERT_TRUE(caller.WaitFor("to Continue", 0, 15000));
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("Node Number", 0));
  const std::string nop = "\xff\xf1";
  const std::string naws("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9);
  struct Case {
    const char* what;
    std::vector<std::string> before;
  };
  const Case cases[] = {
      {"two NOPs", {nop, nop}},
      {"a window size", {naws}},
      {"three NOPs and a window size", {nop, nop, nop, naws}},
  };
  for (const Case& c : cases) {
    caller.WaitFor("\x1b[10;33f", caller.Mark(), 200);  // the menu is drawn whole
    // Each command on its own, as a keep-alive or a resize sends it.
    for (const std::string& command : c.before) {
      caller.Send(command);
      usleep(20000);
    }
    const size_t mark = caller.Mark();
    caller.Send("z");  // chooses nothing: the menu comes again
    EXPECT_TRUE(caller.WaitFor("Node Number", mark)) << c.what;
  }
  caller.Send("q");
  EXPECT_TRUE(bbs.WaitExit());
  EXPECT_EQ(bbs.ExitCode(), 0);
  close(line);
}

TEST(LineWaitTest, TheTitleFollowsTheProbeAnswersOnAClockThatStandsStill) {
  if (!CallHarness::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";
  ScratchDirectory dir;
  dir.CopySample();
  CallOptions options;
  options.args = {"DOOR.CFG"};
  options.directory = dir.Path();
  options.line = CallerLine::kUart;
  options.fake_time = "2026-12-25 10:00:00";  // no '@': the clock does not move
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  // The caller's terminal answers the ANSI probe and both charset requests
  // at once; nothing but the answers may hold up the title.
  ASSERT_TRUE(call.WaitCaller("Press (ENTER) to Continue", 10000)) << call.Caller().Text();
  const std::string& received = call.Caller().Received();
  EXPECT_NE(received.find("\x1b[6n\xE2\xA3\xBF\x1b[6n"), std::string::npos)
      << "the charset probe ran";
  call.TypeCaller("\r");
  EXPECT_TRUE(call.WaitCaller("Node Number", 8000));
  call.TypeCaller("q");
  EXPECT_TRUE(call.WaitExit());
}

}  // namespace
