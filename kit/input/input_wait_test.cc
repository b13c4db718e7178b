#include "kit/input/input_wait.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kit/input/input.h"
#include "kit/line/socket_port.h"
#include "kit/line/telnet_filter.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"

#include "kit/output/kit_clock.h"
#include "kit/output/program_exit.h"
#include "kit/output/show_text.h"
#include "testsupport/kit_test_fixture.h"

namespace {

// A line that gathers what is sent until Flush, as the real ports do.
class GatheringPort : public SerialPort {
 public:
  void Close() override {}
  void EmptyReceiveBuffer() override {}
  int CharsWaiting() override { return 0; }
  int ReadChar() override { return 0; }
  bool CarrierLost() override { return false; }
  void SendString(std::string_view bytes) override { pending.append(bytes); }
  void SendChar(char c) override { pending += c; }
  void Flush() override {
    sent += pending;
    pending.clear();
    ++flushes;
  }
  std::string pending;
  std::string sent;
  int flushes = 0;
};

class InputWaitTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    auto port = std::make_unique<GatheringPort>();
    line_ = port.get();
    InstallPort(std::move(port));
  }
  GatheringPort* line_ = nullptr;
};

TEST_F(InputWaitTest, TheCallersScreenGoesOutWhenTheDoorWaits) {
  // Every way the door waits sends what the screen gathered, in its order.
  struct Case {
    const char* wait;
    void (*run)();
  };
  const Case cases[] = {
      {"for input", [] { WaitForInputOrNextSecond(); }},
      {"for the line", [] { WaitForPort(100); }},
      {"a pause", [] { WaitSeconds(1); }},
      {"the end", [] {
         try {
           EndProgram(0);
         } catch (const ProgramEnded&) {
         }
       }},
  };
  SetEndProgramThrows(true);
  for (const Case& c : cases) {
    line_->sent.clear();
    ShowText("first ", 14, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ShowText("second", 15, 1, 0, 0, 0, 0, 1, 0, 0, 0);
    const std::string screen = line_->pending;
    EXPECT_EQ(line_->sent, "") << c.wait << ": nothing before the wait";
    c.run();
    EXPECT_EQ(line_->sent, screen) << c.wait;
    EXPECT_EQ(line_->pending, "") << c.wait;
  }
}

// The caller's line a real socket behind the telnet filter, and the system
// clock: the wait is the real poll(). Every wait below has its bytes there
// before it starts, so each must end at once; a wait that slept instead
// would say TimeUp (or run for the whole minute).
class LineWakeTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ClearFakeClock();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
    InstallPort(std::make_unique<TelnetPort>(std::make_unique<SocketPort>(fds_[0], fds_[0])));
  }
  void TearDown() override {
    InstallPort(nullptr);
    close(fds_[0]);
    close(fds_[1]);
    KitTest::TearDown();
  }
  void CallerSends(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int fds_[2] = {-1, -1};
};

TEST_F(LineWakeTest, TelnetCommandsBeforeAKeyNeverMakeTheWaitSleep) {
  const std::string nop = "\xff\xf1";
  const std::string naws("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9);  // 80 x 24
  struct Case {
    const char* what;
    std::vector<std::string> before;
  };
  const Case cases[] = {
      {"nothing", {}},           {"one NOP", {nop}},
      {"two NOPs", {nop, nop}},  {"three NOPs", {nop, nop, nop}},
      {"a window size", {naws}}, {"a window size and two NOPs", {naws, nop, nop}},
  };
  for (const Case& c : cases) {
    // Each command arrives on its own, once the door has taken the last.
    std::thread caller([&] {
      for (const std::string& command : c.before) {
        CallerSends(command);
        int queued = 1;
        while (queued > 0 && ioctl(fds_[0], FIONREAD, &queued) == 0) usleep(1000);
        usleep(5000);
      }
      CallerSends("m");
    });
    int key = 0;
    int deadlines = 0;
    for (int wakes = 0; key == 0 && wakes < 20; ++wakes) {
      if (WaitForPort(60000) == Wake::TimeUp) ++deadlines;
      key = Port()->ReadChar();
    }
    caller.join();
    EXPECT_EQ(key, 'm') << c.what;
    EXPECT_EQ(deadlines, 0) << c.what << ": a wait ran to its deadline with the key there";
    NoteInputTaken();
  }
}

TEST_F(LineWakeTest, AMenuKeyAfterTelnetCommandsIsTakenByThePrompt) {
  Caller.TimeLeft = 60;
  CallerSends("\xff\xf1\xff\xf1q");
  GetInput(1, 180, 15, 0, 1, "", 11, 0, 0, 0, 0);
  EXPECT_EQ(InputText, "q");
}

TEST_F(LineWakeTest, ADescriptorReadyForEverIsCappedAndTheLineStillWatched) {
  // The caller's line polls ready for ever: its bytes are never read.
  CallerSends("unread");
  for (int i = 0; i < kSpinWakes; ++i) EXPECT_EQ(WaitForPort(60000), Wake::Ready) << i;
  // From now on each wait is a short nap, not the minute asked for.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForPort(60000), Wake::Ready) << i;
  EXPECT_GE(Call.Wait.NothingWakes, kSpinWakes);
  // Taking the bytes settles it.
  while (Port()->ReadChar() != 0) {
  }
  NoteInputTaken();
  EXPECT_EQ(Call.Wait.NothingWakes, 0);
  EXPECT_EQ(WaitForPort(10), Wake::TimeUp);
}

}  // namespace
