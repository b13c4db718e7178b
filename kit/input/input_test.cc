#include "kit/input/input.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "dropfiles/caller_record.h"
#include "kit/input/input_wait.h"
#include "kit/output/program_exit.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "kit/state/door_config.h"
#include "kit/state/kit_state.h"
#include "testsupport/call_test_setup.h"
#include "testsupport/simulated_clock.h"

namespace {

class GetInputTest : public ::testing::Test {
 protected:
  void SetUp() override { port_ = SetUpTestCall(); }
  void TearDown() override { TearDownTestCall(); }
  // The hot-key prompt of the menus: one character, 180 seconds.
  void HotKey(int echo) { GetInput(1, 180, 14, 1, 1, "", 0, 0, 0, 0, echo); }
  RecordingPort* port_;
};

TEST_F(GetInputTest, HotKeyWithAndWithoutEcho) {
  for (int echo : {0, 1}) {
    port_->TakeSent();
    port_->Feed("q");
    HotKey(echo);
    EXPECT_EQ(InputText, "q");
    std::string sent = port_->TakeSent();
    EXPECT_EQ(sent.find("\x1b[1;33;44mq") != std::string::npos, echo == 1) << sent;
    EXPECT_NE(sent.find("\r\n"), std::string::npos) << "the line is ended";
  }
  // SkipLineEnd keeps the line open, once.
  Call.SkipLineEnd = true;
  port_->Feed("x");
  HotKey(0);
  EXPECT_EQ(port_->TakeSent().find("\r\n"), std::string::npos);
  EXPECT_FALSE(Call.SkipLineEnd);
}

TEST_F(GetInputTest, EnterAloneGivesAnEmptyAnswer) {
  port_->Feed("\r");
  GetInput(20, 180, 14, 1, 0, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, "");
}

TEST_F(GetInputTest, FullAnswerRingsAndDropsTheSixthKey) {
  port_->Feed("abcdef\r");
  GetInput(5, 180, 14, 1, 0, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, "abcde");
  std::string sent = port_->Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 1);
  EXPECT_NE(sent.find("\x1b[1;33;44me"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[1;33;44mf"), std::string::npos);
}

TEST_F(GetInputTest, TimeOutGivesMinusOneWithoutLineEnd) {
  port_->TakeSent();
  GetInput(1, 180, 14, 1, 1, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, "-1");
  EXPECT_EQ(TestCallSeconds(), 181);  // after more than 180 seconds, before the 300
  EXPECT_EQ(port_->TakeSent().find("\r\n"), std::string::npos);
}

TEST_F(GetInputTest, CharactersAccepted) {
  struct Case {
    const char* typed;
    int fossil;
    const char* answer;
  } cases[] = {
      {"\xe9" "a" "\xff" "b\xb3\r", 0, "ab"},             // above 127 without a letter: ignored
      {"Caf\x82 Se\xa4or \x90\x8e\x99\x9a\r", 0, "Cafe Senor EAOU"},  // PC letters as base letters
      {"Stra\xe1" "e\r", 0, "Strasse"},                      // sharp s: two letters
      {"saucx\x7f" "er\r", 0, "saucer"},                  // DEL erases like Backspace
      {"saucx\x7f" "er\r", 1, "saucer"},
      {"ab\x7f\x7f\x7f" "c\r", 0, "c"},                   // and not past the start
      {"(*PLEASE DO NOT POST*)\r", 1, "(*PLEASE DO NOT POST*)"},  // "*" on either line
      {"**\r", 0, "**"},
      {"\x01" "a\x1b" "b\x1f\r", 0, "ab"},                // control characters ignored
  };
  for (const auto& c : cases) {
    Call.FossilMode = static_cast<int16_t>(c.fossil);
    port_->Feed(c.typed);
    GetInput(0, 180, 14, 1, 0, "", 0, 0, 0, 0, 1);
    EXPECT_EQ(InputText, c.answer) << c.typed;
  }
}

TEST_F(GetInputTest, LocalKeyGoesFirstAndTheCallersKeyIsKept) {
  InjectLocalKey("L");
  port_->Feed("r");
  GetInput(1, 180, 14, 1, 1, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, "L");
  // The caller's key of the same moment is the next answer, not lost.
  GetInput(1, 180, 14, 1, 1, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, "r");
  InjectLocalKey("o");
  InjectLocalKey("k");
  InjectLocalKey("\r");
  GetInput(0, 180, 14, 1, 0, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, "ok");
}

TEST_F(GetInputTest, WordWrapKeepsTheBlankAndMovesTheWord) {
  Output.CurrentRow = 5;
  Output.CurrentColumn = 1;
  const std::string first(72, 'x');
  // "f" lands in column 79: the word "abcdef" moves to the next line.
  port_->Feed(first + " abcdefgh\r");
  GetInput(0, 180, 14, 1, 0, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, first + " abcdefgh");
  EXPECT_EQ(Trimmed(LocalRow(5)), first);
  EXPECT_EQ(Trimmed(LocalRow(6)), "abcdefgh");
}

TEST_F(GetInputTest, BackspaceAcrossAWrappedLine) {
  Output.CurrentRow = 5;
  Output.CurrentColumn = 1;
  const std::string first(72, 'x');
  // Six backspaces empty the continuation line and land after the blank at
  // the end of the line above; the seventh deletes that blank.
  port_->Feed(first + " abcdef" + std::string(7, '\b') + "Z\r");
  GetInput(0, 180, 14, 1, 0, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, first + "Z");
  EXPECT_EQ(Trimmed(LocalRow(5)), first + "Z");
  EXPECT_EQ(Trimmed(LocalRow(6)), "");
  EXPECT_NE(port_->Sent().find("\b \b"), std::string::npos);
}

TEST_F(GetInputTest, BackspaceAtTheStartDoesNothing) {
  port_->Feed("\b\bok\r");
  GetInput(0, 180, 14, 1, 0, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, "ok");
}

TEST_F(GetInputTest, ManyWrappedLinesThenTheBell) {
  Output.CurrentRow = 1;
  Output.CurrentColumn = 1;
  std::string words;
  for (int i = 0; i < 400; ++i) words += "word ";
  port_->Feed(words + "\r");
  GetInput(0, 0, 14, 1, 0, "", 0, 0, 0, 0, 1);
  // Twenty wrapped lines and the one being typed; the rest rang the bell.
  EXPECT_LT(InputText.size(), words.size());
  EXPECT_GT(InputText.size(), 20u * 75u);
  EXPECT_EQ(InputText, words.substr(0, InputText.size()));
  EXPECT_NE(port_->Sent().find('\a'), std::string::npos);
}

class LimitsTest : public ::testing::Test {
 protected:
  void TearDown() override { TearDownTestCall(); }
  // Runs a prompt without a time-out until the call ends with `message`.
  // Returns the last second at which the input loop still waited without
  // the message sent (-1: it ended before its first wait); `at` lets the
  // caller type at chosen seconds.
  int64_t LastQuietSecond(RecordingPort* port, const char* message,
                          std::function<void(int64_t)> at = nullptr) {
    int64_t last_quiet = -1;
    SetFakeWaitHook([&] {
      if (port->Sent().find(message) != std::string::npos) return;
      last_quiet = TestCallSeconds();
      if (at) at(last_quiet);
    });
    EXPECT_THROW(GetInput(0, 0, 14, 1, 0, "", 0, 0, 0, 0, 1), ProgramEnded);
    EXPECT_NE(port->Sent().find(message), std::string::npos);
    return last_quiet;
  }
};

TEST_F(LimitsTest, InactivityEndsTheCallAfter301SecondsNotAt300) {
  RecordingPort* port = SetUpTestCall();
  // A control character is not an accepted key: it does not count.
  auto type = [&](int64_t second) {
    if (second == 200) port->Feed("\x01");
  };
  EXPECT_EQ(LastQuietSecond(port, "Keyboard timeout after 5.0 minutes . . .", type), 301);
}

TEST_F(LimitsTest, AnAcceptedKeyRestartsTheInactivityLimit) {
  RecordingPort* port = SetUpTestCall();
  auto type = [&](int64_t second) {
    if (second == 300) port->Feed("a");
  };
  EXPECT_EQ(LastQuietSecond(port, "Keyboard timeout", type), 601);
}

TEST_F(LimitsTest, OneMinuteLeftEndsTheCall) {
  TestCallOptions options;
  options.time_left = 1;
  RecordingPort* port = SetUpTestCall(options);
  EXPECT_EQ(LastQuietSecond(port, "Sorry, but your time has expired!"), -1);
}

TEST_F(LimitsTest, TimeRunsOutWhileThePromptWaits) {
  TestCallOptions options;
  options.time_left = 3;
  RecordingPort* port = SetUpTestCall(options);
  // The half-minute refresh at 120 s finds one minute left; the next pass ends it.
  EXPECT_EQ(LastQuietSecond(port, "Sorry, but your time has expired!"), 121);
}

TEST_F(LimitsTest, PromptTimeOutComesBeforeInactivity) {
  RecordingPort* port = SetUpTestCall();
  GetInput(1, 180, 14, 1, 1, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, "-1");
  EXPECT_EQ(port->Sent().find("Keyboard timeout"), std::string::npos);
}

TEST_F(LimitsTest, ThePromptTimeOutRunsAcrossMidnight) {
  TestCallOptions options;
  options.start = {2026, 12, 22, 23, 59, 0, 0, 2};
  SetUpTestCall(options);
  GetInput(1, 180, 14, 1, 1, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, "-1");
  EXPECT_EQ(TestCallSeconds(), 181);
}

TEST(KeyCode, FirstPlus256TimesSecond) {
  EXPECT_EQ(KeyCode("a"), 'a');
  EXPECT_EQ(KeyCode(std::string("\0H", 2)), 0x4800);
  EXPECT_EQ(KeyCode(""), 0);
}

}  // namespace
