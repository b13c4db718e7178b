/*
 * Checks the terminal calls against a pseudo-terminal, judging them by the bytes that reach its
 * other end and by the modes read through a second descriptor on the slave side. The drawing tests
 * change cells of the shared screen model, call Present, wait for the expected bytes, and let the
 * output settle before measuring its size. An offset taken beforehand separates new output from
 * old. The fixture resets the model before and after each test and detaches the terminal, so
 * neither carries over into the next test.
 */
#include "kit/screen/sysop_terminal.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "kit/screen/local_screen.h"
#include "testsupport/test_pty.h"

namespace {

// True when some SGR sequence in `bytes` holds the parameter `wanted`.
bool HasRendition(const std::string& bytes, int wanted) {
  // The search resumes one byte after each ESC, so a sequence that is no SGR is passed over
  // without losing the one behind it.
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t end = at + 2;
    while (end < bytes.size() && (isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
      ++end;
    // Only a final "m" makes an SGR. A cursor move such as ESC [ 5;5 H stops here, so its 5 is not
    // taken for blink.
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    // The added ";" closes the last parameter as well: "1;33" becomes "1;33;" and yields 1, then
    // 33.
    std::string params = bytes.substr(at + 2, end - at - 2) + ";";
    // An empty parameter, as in ESC [ m, is skipped, because std::stoi throws on an empty string.
    for (size_t from = 0, semi; (semi = params.find(';', from)) != std::string::npos; from = semi + 1)
      if (semi > from && std::stoi(params.substr(from, semi - from)) == wanted) return true;
  }
  return false;
}

class SysopTerminalTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running without a pseudo-terminal.
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    Screen().Reset();
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the terminal is given back while its
    // pseudo-terminal still exists.
    DetachSysopTerminal();
    Screen().Reset();
  }
  // The default type for every test; a test that needs another declares its own ScopedTerm before
  // it attaches.
  ScopedTerm term{"xterm-256color"};
  TestPty pty;
};

TEST_F(SysopTerminalTest, HeadlessWithoutATerminal) {
  // Three refusals: no path at all, a path that cannot be opened, and a device that opens but is
  // no terminal.
  EXPECT_FALSE(AttachSysopTerminal(nullptr));
  EXPECT_FALSE(AttachSysopTerminal("/nonexistent/tty"));
  EXPECT_FALSE(AttachSysopTerminal("/dev/null"));  // not a terminal
  EXPECT_FALSE(SysopTerminalAttached());
  EXPECT_EQ(SysopTerminalDescriptor(), -1);
  Screen().Write("nothing to draw on");
  Screen().Present();  // harmless
  DetachSysopTerminal();
}

TEST_F(SysopTerminalTest, AnUnusableTerminalTypeStaysHeadless) {
  ScopedTerm dumb("dumb");  // cannot address the cursor
  EXPECT_FALSE(AttachSysopTerminal(pty.SlavePath()));
  EXPECT_FALSE(SysopTerminalAttached());
}

TEST_F(SysopTerminalTest, DrawsGlyphsInUtf8AndThenOnlyWhatChanged) {
  ASSERT_TRUE(AttachSysopTerminal(pty.SlavePath()));
  EXPECT_TRUE(SysopTerminalAttached());
  EXPECT_GE(SysopTerminalDescriptor(), 0);

  LocalScreen& s = Screen();
  // The attribute holds the background in bits 4-6 and the foreground in the low four bits: 0x1F
  // is background 1 (blue) and foreground 15 (bright white).
  s.PutCell(1, 1, 0xC9, 0x1F);   // ╔ bright white on blue
  s.PutCell(1, 2, 0xCD, 0x1F);   // ═
  // 0x8C is the blink bit 0x80 plus foreground 12, light red on black; the check for SGR 5 below
  // rests on this cell.
  s.PutCell(2, 1, 0x03, 0x8C);   // ♥ blinking light red
  s.PutCell(25, 80, 0xDB, 0x4E);  // █ in the very last cell
  s.Present();
  // Code 0xC9 of the PC character set is U+2554, which UTF-8 writes as E2 95 94.
  ASSERT_TRUE(pty.WaitFor("\xE2\x95\x94\xE2\x95\x90"));  // ╔═
  ASSERT_TRUE(pty.WaitFor("\xE2\x99\xA5"));               // ♥
  ASSERT_TRUE(pty.WaitFor("\xE2\x96\x88"));               // █
  pty.Settle();
  EXPECT_TRUE(HasRendition(pty.Output(), 5)) << "blink";

  size_t before = pty.OutputSize();
  s.Present();
  pty.Settle();
  // The cursor is still placed on every call, so the limit is a few bytes and not zero.
  EXPECT_LT(pty.OutputSize() - before, 16u) << "an unchanged screen is not drawn again";

  before = pty.OutputSize();
  s.PutCell(12, 40, 0xB0, 0x07);  // ░
  s.Present();
  // Searching from `before` keeps the first drawing from satisfying the wait.
  ASSERT_TRUE(pty.WaitFor("\xE2\x96\x91", before));
  pty.Settle();
  EXPECT_LT(pty.OutputSize() - before, 64u) << "one changed cell costs a few bytes";
}

TEST_F(SysopTerminalTest, DetachGivesTheTerminalBackAsItWas) {
  // O_NOCTTY keeps the test process from taking this as its controlling terminal. The descriptor
  // stays open across the detach, so the modes can be read before, during and after.
  int slave = open(pty.SlavePath(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_TRUE(AttachSysopTerminal(pty.SlavePath()));
  termios during{};
  tcgetattr(slave, &during);
  EXPECT_EQ(during.c_lflag & ECHO, 0u) << "keys are not echoed while attached";
  Screen().Write("hello");
  Screen().Present();
  ASSERT_TRUE(pty.WaitFor("hello"));

  DetachSysopTerminal();
  EXPECT_FALSE(SysopTerminalAttached());
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  DetachSysopTerminal();  // twice is harmless
  close(slave);
}

TEST_F(SysopTerminalTest, SuspendAndResumeRedrawEverything) {
  ASSERT_TRUE(AttachSysopTerminal(pty.SlavePath()));
  Screen().Write("\x1b[3;5Hshell test");
  Screen().Present();
  ASSERT_TRUE(pty.WaitFor("shell test"));
  SuspendSysopTerminal();
  pty.Settle();
  int slave = open(pty.SlavePath(), O_RDWR | O_NOCTTY);
  termios suspended{};
  tcgetattr(slave, &suspended);
  EXPECT_NE(suspended.c_lflag & ECHO, 0u) << "the shell gets the terminal's own modes";
  // Measured after Settle, so whatever suspending itself sent is not counted against the Present
  // that must stay silent.
  size_t before = pty.OutputSize();
  Screen().Present();  // nothing while suspended
  pty.Settle();
  EXPECT_EQ(pty.OutputSize(), before);
  ResumeSysopTerminal();
  // The model has not changed since the first drawing, so the text can come again only from a full
  // redraw.
  ASSERT_TRUE(pty.WaitFor("shell test", before));
  close(slave);
}

TEST_F(SysopTerminalTest, AFatalSignalRestoresTheTerminalFirst) {
  struct Case {
    const char* how;
    void (*fail)();
  } cases[] = {
      {"abort", [] { abort(); }},
      {"a real fault", [] {
         // The page allows no access, so the write faults; volatile keeps the compiler from
         // dropping it.
         void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         *static_cast<volatile int*>(page) = 1;
       }},
  };
  pty.StopReader();  // no other thread while forking
  int slave = open(pty.SlavePath(), O_RDWR | O_NOCTTY);
  termios before{};
  tcgetattr(slave, &before);
  for (const Case& c : cases) {
    size_t from = pty.OutputSize();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Status 3 means the child could not attach, 4 that it outlived the failure. _exit skips the
      // exit handlers, so the child does not run those it inherited from the test program.
      if (!AttachSysopTerminal(pty.SlavePath())) _exit(3);
      Screen().Write("about to fail");
      Screen().Present();
      c.fail();
      _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The signal goes on to the handler before ours: the default one ends
    // the process by the signal, a sanitizer's reports and exits.
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 3 &&
                                        WEXITSTATUS(status) != 4 && WEXITSTATUS(status) != 0))
        << c.how;
    // Read once the child is gone, through the parent's own descriptor: nothing but the child's
    // signal handling can have put the modes back.
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.how;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << c.how;
    // The text shows that the child really had the terminal, so equal modes mean restored and not
    // merely untouched.
    EXPECT_TRUE(pty.WaitFor("about to fail", from)) << c.how;
  }
  close(slave);
}

TEST_F(SysopTerminalTest, BrightColoursAndBlinkOnTerminalsOfEachKind) {
  struct Case {
    const char* type;
    std::vector<int> renditions;  // SGR parameters that must appear
  } cases[] = {
      {"xterm-256color", {93, 44, 5}},  // sixteen colours: bright yellow itself
      {"xterm", {1, 33, 44, 5}},        // eight colours: bold yellow
      {"vt100", {1, 7, 5}},             // no colours: bold, reverse for a background
  };
  for (const Case& c : cases) {
    // The type must be set before attaching, and each round detaches at its end so that the next
    // attaches afresh under its own type.
    ScopedTerm type(c.type);
    size_t from = pty.OutputSize();
    ASSERT_TRUE(AttachSysopTerminal(pty.SlavePath())) << c.type;
    Screen().Reset();
    // 0x1E is background 1 and foreground 14. With sixteen colours that is SGR 44 and 93; with
    // eight, the bright half of the foreground becomes bold: 1 and 33.
    Screen().PutCell(5, 5, 'Y', 0x1E);  // yellow on blue
    // 0x87 is the blink bit plus foreground 7 on black, the source of the 5 expected of each type.
    Screen().PutCell(5, 6, 'B', 0x87);  // blinking grey
    Screen().Present();
    pty.Settle();
    // Cut at `from`, so renditions drawn for an earlier type do not count for this one.
    std::string drawn = pty.Output().substr(from);
    for (int r : c.renditions) EXPECT_TRUE(HasRendition(drawn, r)) << c.type << " SGR " << r;
    DetachSysopTerminal();
  }
}

TEST_F(SysopTerminalTest, AResizedTerminalIsDrawnAgainWhole) {
  ASSERT_TRUE(AttachSysopTerminal(pty.SlavePath()));
  Screen().PutCell(1, 1, 0xC9, 0x07);
  Screen().PutCell(25, 80, 0xBC, 0x07);
  Screen().Present();
  ASSERT_TRUE(pty.WaitFor("\xE2\x95\x94"));
  pty.Settle();
  // No cell changes between the rounds, so the corner at 1,1 can reappear only because the new
  // size forced a redraw. It fits both sizes.
  for (auto [rows, columns] : {std::pair{10, 40}, std::pair{40, 132}}) {
    size_t from = pty.OutputSize();
    pty.Resize(rows, columns);
    Screen().Present();  // a smaller terminal shows what fits
    EXPECT_TRUE(pty.WaitFor("\xE2\x95\x94", from)) << rows << "x" << columns;
    pty.Settle();
  }
  EXPECT_TRUE(pty.Output().find("\xE2\x95\x9D") != std::string::npos);  // the corner at 25,80
}

TEST_F(SysopTerminalTest, SameTerminal) {
  pty.StopReader();  // no other thread while forking
  // Two separate opens of one device: the descriptors differ, the terminal does not.
  int a = open(pty.SlavePath(), O_RDWR | O_NOCTTY);
  int b = open(pty.SlavePath(), O_RDWR | O_NOCTTY);
  TestPty other;
  other.StopReader();
  int c = open(other.SlavePath(), O_RDWR | O_NOCTTY);
  int pipe_ends[2], other_pipe[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(pipe(other_pipe), 0);
  EXPECT_TRUE(SameTerminal(a, b));
  EXPECT_TRUE(SameTerminal(a, a));
  EXPECT_FALSE(SameTerminal(a, c));
  EXPECT_FALSE(SameTerminal(a, pipe_ends[0]));
  EXPECT_FALSE(SameTerminal(pipe_ends[0], other_pipe[0]));
  EXPECT_FALSE(SameTerminal(a, -1));

  // /dev/tty is the controlling terminal it stands for.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A new session has no controlling terminal, so on Linux the open below without O_NOCTTY
    // supplies one. This is done in a child because setsid fails for a process group leader and
    // would otherwise change the test's own session.
    setsid();
    int line = open(pty.SlavePath(), O_RDWR);  // becomes the controlling terminal
    int tty = open("/dev/tty", O_RDWR);
    // The status tells the parent which step failed: 3 for the opens, 4 when /dev/tty is not
    // matched to its line, 5 when it is matched to the other terminal.
    if (line < 0 || tty < 0) _exit(3);
    if (!SameTerminal(tty, line)) _exit(4);
    if (SameTerminal(tty, c)) _exit(5);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(a);
  close(b);
  close(c);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  close(other_pipe[0]);
  close(other_pipe[1]);
}

}  // namespace
