/*
 * Runs the terminal functions on pseudo-terminals and reads the slave's settings back from the
 * kernel before, during and after the change. A pipe stands in for a descriptor that is no
 * terminal, and the exit handler is tried in a child process because it runs only when a process
 * ends.
 */
#include "kit/line/tty_mode.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  }
  ~Pty() {
    // Restoring also frees the slot in the table of saved settings. The table goes by descriptor
    // number, and the next Pty may get the same one.
    RestoreTerminal(slave);
    close(master);
    close(slave);
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
};

// Compares what MakeLineRaw changes: the flag words, the speed, VMIN and VTIME.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b) &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(TtyModeTest, RawForTheCallAndBackAfterwards) {
  Pty pty;
  termios cooked = pty.Settings();
  // If the pty were raw from the start, the checks below would prove nothing.
  ASSERT_TRUE(cooked.c_lflag & ICANON);
  ASSERT_EQ(MakeLineRaw(pty.slave, 0, kFlowSoftware | kFlowHardware, true), 0);
  termios raw = pty.Settings();
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(raw.c_oflag & OPOST) << "CR LF and CP437 bytes must go out untouched";
  EXPECT_FALSE(raw.c_iflag & (ICRNL | ISTRIP));
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(raw.c_iflag & IXON);
  EXPECT_TRUE(raw.c_iflag & IXOFF);
  EXPECT_TRUE(raw.c_cflag & CRTSCTS);
  EXPECT_TRUE(raw.c_cflag & CLOCAL);
  EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&cooked)) << "speed 0 keeps the line's speed";
  RestoreTerminal(pty.slave);
  EXPECT_TRUE(SameSettings(pty.Settings(), cooked));
}

TEST(TtyModeTest, FlowControlWords) {
  struct Case {
    int flow;
    bool software;
    bool hardware;
  };
  for (Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true},
                 Case{3, true, true}}) {
    Pty pty;
    ASSERT_EQ(MakeLineRaw(pty.slave, 0, c.flow, true), 0);
    termios t = pty.Settings();
    EXPECT_EQ(bool(t.c_iflag & IXON), c.software) << c.flow;
    EXPECT_EQ(bool(t.c_cflag & CRTSCTS), c.hardware) << c.flow;
  }
}

TEST(TtyModeTest, SpeedIsSetOrRefused) {
  Pty pty;
  termios before = pty.Settings();
  ASSERT_EQ(MakeLineRaw(pty.slave, 9600, 3, true), 0);
  termios t = pty.Settings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  // Forgets the 9600 round, so the refused call starts from a line with its first settings and
  // nothing saved.
  RestoreTerminal(pty.slave);
  EXPECT_EQ(MakeLineRaw(pty.slave, 12345, 3, true), EINVAL);
  EXPECT_TRUE(SameSettings(pty.Settings(), before)) << "a refused speed changes nothing";
}

TEST(TtyModeTest, NotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(SaveTerminal(fds[0]));
  EXPECT_NE(MakeLineRaw(fds[0], 0, 3, true), 0);
  RestoreTerminal(fds[0]);  // nothing saved: nothing happens
  close(fds[0]);
  close(fds[1]);
}

TEST(TtyModeTest, ExitPutsTheLineBack) {
  Pty pty;
  termios cooked = pty.Settings();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ends without restoring itself: the exit handler must do it.
    if (MakeLineRaw(pty.slave, 0, 3, true) != 0) _exit(2);
    // std::exit runs the atexit handlers, which _exit would skip. Parent and child share one
    // terminal, so the parent can see what the child's handler put back.
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameSettings(pty.Settings(), cooked));
}

TEST(TtyModeTest, GuardRestoresOnScopeExit) {
  Pty pty;
  termios cooked = pty.Settings();
  {
    // The guard looks for saved settings only when it is destroyed, so it can be made before
    // anything is saved.
    TerminalRestoreGuard guard(pty.slave);
    ASSERT_EQ(MakeLineRaw(pty.slave, 0, 0, true), 0);
    EXPECT_FALSE(pty.Settings().c_lflag & ICANON);
  }
  EXPECT_TRUE(SameSettings(pty.Settings(), cooked));
}

}  // namespace
