#include "kit/input/input_wait.h"

#include <string>
#include <string_view>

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

}  // namespace
