#include <gtest/gtest.h>

#include "dropfiles/caller_record.h"
#include "kit/input/detect_ansi.h"
#include "kit/input/detect_charset.h"
#include "kit/input/flush_input.h"
#include "kit/input/input_wait.h"
#include "kit/line/remote.h"
#include "kit/screen/local_keys.h"
#include "kit/state/call_state.h"
#include "testsupport/call_test_setup.h"
#include "testsupport/recording_port.h"
#include "testsupport/simulated_clock.h"

namespace {

class DetectAnsiTest : public ::testing::Test {
 protected:
  void TearDown() override { TearDownTestCall(); }
};

TEST_F(DetectAnsiTest, ReplyTurnsAnsiOnAndIsNotLeftAsInput) {
  TestCallOptions options;
  options.ansi = false;
  RecordingPort* port = SetUpTestCall(options);
  Call.CharsetChoice = 1;  // no character-set probe after it
  // The terminal answers one second after the request.
  SetFakeWaitHook([&] {
    if (port->Sent() == "\x1b[6n" && port->CharsWaiting() == 0) port->Feed("\x1b[24;80R");
  });
  DetectAnsi();
  EXPECT_EQ(Caller.AnsiGraphics, -1);
  EXPECT_EQ(port->Sent(), "\x1b[6n");
  EXPECT_EQ(port->CharsWaiting(), 0);
  EXPECT_LE(TestCallSeconds(), 2);
}

// After the ANSI reply: the cursor asked for before and after one UTF-8
// character.
TEST_F(DetectAnsiTest, TheCursorAfterOneUtf8CharacterTellsTheCharacterSet) {
  const std::string probe = "\r\x1b[6n\xE2\xA3\xBF\x1b[6n";
  struct Case {
    const char* replies;  // to the probe; nullptr: none
    int16_t utf8;
  } cases[] = {
      {"\x1b[5;1R\x1b[5;2R", 1},  // one column: UTF-8
      {"\x1b[5;1R\x1b[5;3R", 1},  // a wide glyph: UTF-8 still
      {"\x1b[5;1R\x1b[5;4R", 0},  // three PC characters
      {"\x1b[5;1R\x1b[5;1R", 0},  // nothing printed: not a terminal to trust
      {"\x1b[9;7R\x1b[5;1R\x1b[5;2R", 1},  // a late answer to the ANSI probe first
      {"\x1b[5;1R\x1b[5;xR", 0},
      {"\x1b[5;1R", 0},
      {nullptr, 0},
  };
  for (const auto& c : cases) {
    TestCallOptions options;
    options.ansi = false;
    RecordingPort* port = SetUpTestCall(options);
    SetFakeWaitHook([&] {
      if (port->CharsWaiting() != 0) return;
      if (port->Sent() == "\x1b[6n") port->Feed("\x1b[5;1R");
      else if (port->Sent() == "\x1b[6n" + probe && c.replies) port->Feed(c.replies);
    });
    DetectAnsi();
    EXPECT_EQ(Caller.AnsiGraphics, -1);
    EXPECT_EQ(Call.CallerUtf8, c.utf8) << (c.replies ? c.replies + 1 : "no reply");
    // The probe's character is wiped; its reply is not input.
    EXPECT_EQ(port->Sent(), "\x1b[6n" + probe + "\r   \r");
    EXPECT_EQ(port->CharsWaiting(), 0);
    SetFakeWaitHook(nullptr);
    TearDownTestCall();
  }
}

// A terminal that answers both probes at once: the call goes on as soon as
// the answers are in, with no further wait for the line to fall quiet.
TEST_F(DetectAnsiTest, BothAnswersInGoOnWithoutAFurtherWait) {
  TestCallOptions options;
  options.ansi = false;
  RecordingPort* port = SetUpTestCall(options);
  int waits_after_answers = 0;
  bool answered = false;
  SetFakeWaitHook([&] {
    if (answered) ++waits_after_answers;
    if (port->CharsWaiting() != 0) return;
    if (port->Sent() == "\x1b[6n") {
      port->Feed("\x1b[5;1R");
    } else if (!answered && port->Sent().size() > 4) {
      port->Feed("\x1b[5;1R\x1b[5;2R");
      answered = true;
    }
  });
  DetectAnsi();
  EXPECT_EQ(Call.CallerUtf8, 1);
  EXPECT_EQ(waits_after_answers, 0);
  SetFakeWaitHook(nullptr);
}

// A report that comes after the probe gave up is dropped at the first
// prompt, byte by byte; anything else passes.
TEST_F(DetectAnsiTest, ALateReportIsDroppedAtTheFirstPromptOnly) {
  TestCallOptions options;
  SetUpTestCall(options);
  struct Case {
    const char* bytes;
    const char* passed;
    bool armed_after;
  } cases[] = {
      {"\x1b[24;80Rq", "q", false},
      {"q\x1b[1;1R", "q", false},
      {"\x1b"
       "q",
       "q", true},  // an ESC alone was never a key
      {"\x1b[12x", "x", true},
      {"[5;2R", "[5;2R", true},
  };
  for (const auto& c : cases) {
    Call.LateReport = {};
    Call.LateReport.Armed = true;
    std::string passed;
    for (const char* p = c.bytes; *p; ++p)
      if (!SwallowLateReport(static_cast<unsigned char>(*p))) passed += *p;
    EXPECT_EQ(passed, c.passed) << c.bytes + 1;
    EXPECT_EQ(Call.LateReport.Armed, c.armed_after) << c.bytes + 1;
  }
  Call.LateReport = {};
  EXPECT_FALSE(SwallowLateReport(0x1b)) << "not armed: nothing is dropped";
}

// The line ports' carrier check takes in what has arrived on the line; a
// reply it took in is read at once, not waited for.
TEST_F(DetectAnsiTest, AReplyTheCarrierCheckTookInIsNotWaitedFor) {
  TestCallOptions options;
  options.ansi = false;
  RecordingPort* recording = SetUpTestCall(options);
  class CheckReadsTheLine : public SerialPort {
   public:
    explicit CheckReadsTheLine(RecordingPort& port) : port_(port) {}
    void Close() override {}
    void EmptyReceiveBuffer() override { port_.EmptyReceiveBuffer(); }
    int CharsWaiting() override { return port_.CharsWaiting(); }
    int ReadChar() override { return port_.ReadChar(); }
    bool CarrierLost() override {
      if (port_.Sent() == "\x1b[6n" && !fed_) {
        port_.Feed("\x1b[24;80R");
        fed_ = true;
      }
      return port_.CarrierLost();
    }
    void SendString(std::string_view bytes) override { port_.SendString(bytes); }
    void SendChar(char c) override { port_.SendChar(c); }

   private:
    RecordingPort& port_;
    bool fed_ = false;
  };
  InstallPort(std::make_unique<CheckReadsTheLine>(*recording));
  Call.CharsetChoice = 1;  // no character-set probe after it
  DetectAnsi();
  EXPECT_EQ(Caller.AnsiGraphics, -1);
  EXPECT_EQ(recording->Sent(), "\x1b[6n");
  EXPECT_EQ(recording->CharsWaiting(), 0);
  EXPECT_EQ(TestCallSeconds(), 0);
}

TEST_F(DetectAnsiTest, NoReplyKeepsTheDropFilesValue) {
  for (bool ansi : {false, true}) {
    TestCallOptions options;
    options.ansi = ansi;
    RecordingPort* port = SetUpTestCall(options);
    DetectAnsi();
    EXPECT_EQ(Caller.AnsiGraphics, ansi ? -1 : 0);
    EXPECT_EQ(port->Sent(), "\x1b[6n\x1b[6n");  // two attempts
    EXPECT_EQ(TestCallSeconds(), 4);
  }
}

TEST_F(DetectAnsiTest, LocalCallIsAnsiWithoutAsking) {
  TestCallOptions options;
  options.local_mode = true;
  options.ansi = false;
  SetUpTestCall(options);
  DetectAnsi();
  EXPECT_EQ(Caller.AnsiGraphics, -1);
}

TEST_F(DetectAnsiTest, FlushInputEmptiesEitherSide) {
  RecordingPort* port = SetUpTestCall();
  struct Case { int mode; bool remote_left; bool local_left; } cases[] = {
      {1, false, true}, {2, true, false}, {0, false, false}};
  for (const auto& c : cases) {
    ResetLocalKeys();
    port->EmptyReceiveBuffer();
    port->Feed("abc");
    InjectLocalKey("k");
    FlushInput(c.mode);
    EXPECT_EQ(port->CharsWaiting() > 0, c.remote_left) << c.mode;
    EXPECT_EQ(!ReadLocalKey().empty(), c.local_left) << c.mode;
  }
}

}  // namespace
