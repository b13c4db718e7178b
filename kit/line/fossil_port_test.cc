/*
 * Runs the port on real pipes, sockets and pseudo-terminals, with the test holding the caller's
 * end: what it writes to the master is typed input, and what it reads there is the door's output.
 * Losses are made by closing that end and must show both in the port and in the carrier watch. The
 * tests that replace standard descriptors or change the session do so in a forked child, which
 * reports through its exit status.
 */
#include "kit/line/fossil_port.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"

namespace {

class FossilPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCarrierSignals();
    DisarmCarrierWatch();
  }
  void TearDown() override { DisarmCarrierWatch(); }
};

TEST_F(FossilPortTest, SignatureOnlyWhenBothSidesAreUsable) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  int null_rw = open("/dev/null", O_RDWR);
  // Opened and closed at once to get a number that is surely not open. Nothing may open a
  // descriptor between here and the probes, or the number could become valid again.
  int closed = open("/dev/null", O_RDONLY);
  close(closed);
  struct Case {
    int in;
    int out;
    int answer;
  };
  const Case cases[] = {
      {p[0], p[1], kFossilSignature},
      {null_rw, null_rw, kFossilSignature},
      {closed, p[1], 0},
      {p[0], closed, 0},
      {p[1], p[1], 0},  // input not readable
      {p[0], p[0], 0},  // output not writable
  };
  for (const Case& c : cases) EXPECT_EQ(FossilPort::Probe(c.in, c.out), c.answer) << c.in << " " << c.out;
  close(p[0]);
  close(p[1]);
  close(null_rw);
}

TEST_F(FossilPortTest, CookedPtyIsRawForTheCallAndStaysOpenAfterClose) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // The modes before the port touches the line, kept to compare with what Close puts back.
  termios cooked{};
  tcgetattr(slave, &cooked);
  {
    FossilPort port(slave, slave);
    ASSERT_TRUE(port.Prepare(0, kBothHandshakes));
    termios raw{};
    tcgetattr(slave, &raw);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(raw.c_oflag & OPOST);
    // Typed keys arrive one at a time without echo or line editing.
    ASSERT_EQ(write(master, "q", 1), 1);
    // Gives the typed byte time to cross the pty, since ReadChar does not wait and would answer 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(port.ReadChar(), 'q');
    port.SendString("\r\n");
    // SendString just gathers. Two bytes are far below the 16384 that go out by themselves, so
    // without the flush the master might see nothing.
    port.Flush();
    char buffer[16];
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 500), 1);
    // Exactly two bytes prove two things: an echoed 'q' would make three, and so would output
    // processing that turned the newline into CR LF.
    EXPECT_EQ(read(master, buffer, sizeof buffer), 2) << "no echo of the typed key";
    port.Close();
    termios back{};
    tcgetattr(slave, &back);
    EXPECT_EQ(back.c_lflag, cooked.c_lflag);
    EXPECT_EQ(back.c_oflag, cooked.c_oflag);
    // F_GETFD succeeds only on an open descriptor.
    EXPECT_GE(fcntl(slave, F_GETFD), 0) << "the inherited line is never closed";
    port.SendString("closed");  // a closed port sends nothing
  }
  pollfd p{master, POLLIN, 0};
  // Silence here covers the destructor as well, which calls Close a second time and must not send
  // the late text.
  EXPECT_EQ(poll(&p, 1, 100), 0);
  close(master);
  close(slave);
}

// A telnet server that sets its pty back to line editing after the door
// started: the next look at the carrier makes the line raw again, and what
// the line discipline held comes through.
TEST_F(FossilPortTest, ALineCookedBehindTheDoorsBackIsRawAgain) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios cooked{};
  tcgetattr(slave, &cooked);
  FossilPort port(slave, slave);
  ASSERT_TRUE(port.Prepare(0, kBothHandshakes));
  termios meddled{};
  tcgetattr(slave, &meddled);
  // Line editing makes the terminal hold input until a newline, which is how the answer below gets
  // stuck.
  meddled.c_lflag |= ICANON | ECHO;
  meddled.c_iflag |= ICRNL;
  tcsetattr(slave, TCSANOW, &meddled);
  ASSERT_EQ(write(master, "\x1b[5;1R", 6), 6);  // held: no newline
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Nothing can be read yet, and ReadChar itself does not repair the modes.
  EXPECT_EQ(port.ReadChar(), 0);
  // This call does the repair: it compares the line with the raw modes saved by Prepare and sets
  // them again when they differ.
  EXPECT_FALSE(port.CarrierLost());
  termios now{};
  tcgetattr(slave, &now);
  EXPECT_FALSE(now.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(now.c_iflag & ICRNL);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(port.ReadChar(), 0x1b) << "the held answer is free";
  port.Close();
  tcgetattr(slave, &now);
  // The modes saved before the call come back, not the ones the meddling left.
  EXPECT_EQ(now.c_lflag, cooked.c_lflag) << "given back as the BBS had it";
  close(master);
  close(slave);
}

TEST_F(FossilPortTest, SocketPeerGoneIsCarrierLoss) {
  int s[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
  FossilPort port(s[0], s[0]);
  // Prepare changes modes only where isatty says yes, so a socket passes through untouched.
  ASSERT_TRUE(port.Prepare(0, kBothHandshakes)) << "a socket needs no terminal settings";
  ArmCarrierWatch();
  ASSERT_EQ(write(s[1], "hi", 2), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(port.ReadChar(), 'h');
  EXPECT_EQ(port.ReadChar(), 'i');
  EXPECT_FALSE(port.CarrierLost());
  // The peer's close makes the socket readable with end of file; the read of 0 bytes is what marks
  // the line gone.
  close(s[1]);
  EXPECT_TRUE(port.CarrierLost());
  EXPECT_TRUE(CarrierLossPending());
  close(s[0]);
}

TEST_F(FossilPortTest, BrokenPipeWhileSendingIsCarrierLoss) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  FossilPort port(in[0], out[1]);
  // Armed because CarrierLossPending stays false on an unarmed watch, even when the port has
  // raised a loss.
  ArmCarrierWatch();
  // Closes the only reader. The send below still just gathers, so the failure comes up in Flush.
  close(out[0]);
  port.SendString("farewell");
  port.Flush();  // EPIPE, not SIGPIPE
  EXPECT_TRUE(CarrierLossPending());
  EXPECT_TRUE(port.CarrierLost());
  close(in[0]);
  close(in[1]);
  close(out[1]);
}

TEST_F(FossilPortTest, EndOfInputIsCarrierLoss) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  FossilPort port(in[0], out[1]);
  ArmCarrierWatch();
  EXPECT_FALSE(port.CarrierLost());
  close(in[1]);
  // ReadChar also answers 0 when nothing has arrived, so the loss can be told only from the flag
  // it raises on the way.
  EXPECT_EQ(port.ReadChar(), 0);
  EXPECT_TRUE(CarrierLossPending());
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

TEST_F(FossilPortTest, PtyHangUpIsCarrierLoss) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  FossilPort port(slave, slave);
  ASSERT_TRUE(port.Prepare(0, kBothHandshakes));
  ArmCarrierWatch();
  // Closing the master hangs up the slave, which the port finds on its next look at the line.
  close(master);
  EXPECT_TRUE(port.CarrierLost());
  EXPECT_TRUE(CarrierLossPending());
  // Comes before the slave is closed, because putting the modes back needs the descriptor.
  port.Close();
  close(slave);
}

TEST_F(FossilPortTest, OpenThroughTheKitUsesStandardInputAndOutput) {
  // In a child, so that the test's own standard descriptors stay as they are.
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // The child ends through exit(), which flushes its copy of our stdio
  // buffers onto the line: nothing of the test runner's may be pending.
  fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The line becomes standard input and output, where a BBS would have put it. Each failing step
    // below has its own exit status, so the parent's message tells which one it was.
    dup2(slave, 0);
    dup2(slave, 1);
    if (OpenSerialPort(1, 0, 0, kBothHandshakes, true) != kFossilSignature) _exit(2);
    termios t{};
    tcgetattr(0, &t);
    if (t.c_lflag & ICANON) _exit(3);
    Port()->SendString("fossil ");
    // A port refresh: closed and opened again, the inherited line still works.
    CloseSerialPort();
    // Closing the port must leave descriptors 0 and 1 open, or the second open would have no line
    // to use.
    if (fcntl(0, F_GETFD) < 0 || fcntl(1, F_GETFD) < 0) _exit(4);
    if (OpenSerialPort(1, 0, 0, kBothHandshakes, true) != kFossilSignature) _exit(5);
    Port()->SendString("ok");
    // Unlike _exit on the failure paths, this runs the exit handlers, which the check of the
    // restored modes relies on.
    std::exit(0);  // the exit handler puts the line back
  }
  // Everything the child wrote, read until it has ended and the line is
  // drained, however long a loaded machine takes.
  std::string got;
  int status = 0;
  bool ended = false;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) == 1 && (p.revents & POLLIN)) {
      char buffer[64];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<size_t>(n));
        // Goes straight back to reading, so the child is looked at only when the line is quiet.
        continue;
      }
    }
    // Tested after a poll that found nothing. Once the child is known to have ended, one more
    // round picks up bytes it wrote just before.
    if (ended) break;
    // Does not block, so the master goes on being read while the child runs.
    pid_t reaped = waitpid(child, &status, WNOHANG);
    ASSERT_NE(reaped, -1);
    ended = reaped == child;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(got, "fossil ok");
  termios back{};
  // The parent's own slave descriptor has stayed open, so the modes can still be read after the
  // child is gone.
  tcgetattr(slave, &back);
  EXPECT_TRUE(back.c_lflag & ICANON) << "restored on the way out";
  close(master);
  close(slave);
}

TEST_F(FossilPortTest, ControllingTerminalThatIsTheCallersLine) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A new session starts without a controlling terminal, and only its leader can take one with
    // TIOCSCTTY.
    setsid();
    if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(2);
    bool same = CallersLineIsControllingTerminal(slave, slave);
    // Pipes are no terminals, so they cannot be the controlling one.
    bool pipe_line = CallersLineIsControllingTerminal(p[0], p[1]);
    int other_master, other_slave;
    if (openpty(&other_master, &other_slave, nullptr, nullptr, nullptr) != 0) _exit(3);
    // A terminal alone is not enough: this second pty does not belong to the child's session.
    bool other = CallersLineIsControllingTerminal(other_slave, other_slave);
    _exit(same && !pipe_line && !other ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(p[0]);
  close(p[1]);
  close(master);
  close(slave);
}

}  // namespace
