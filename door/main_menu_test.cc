/*
 * Runs the menu against a simulated call: keys are fed into port_, and the bytes sent back are
 * searched for escape sequences and text. SetUp starts a fresh call for each menu test, since
 * Caller, InputText, LineText and Output are shared state that would carry over. A quit surfaces
 * as a ProgramEnded exception, so the test outlives the door. The title screen test needs no call
 * and looks at the lines alone.
 */
#include "door/main_menu.h"

#include <gtest/gtest.h>

#include "door/screen_helpers.h"
#include "door/title_screen.h"
#include "dropfiles/caller_record.h"
#include "kit/input/input_wait.h"
#include "kit/output/program_exit.h"
#include "kit/state/kit_state.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "testsupport/call_test_setup.h"
#include "testsupport/simulated_clock.h"

namespace {

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = SetUpTestCall();
    ResetScreenHelpers();
  }
  void TearDown() override { TearDownTestCall(); }
  RecordingPort* port_;
};

TEST_F(MenuTest, StatusTextOfRow22) {
  Caller.NodeNumber = 12;
  // WholeNumberText puts a blank before 12 and the label ends in one, hence the two blanks.
  EXPECT_EQ(MenuStatusText(), "`Node Number :`  12 `Date :` 12-22-2026` Time :` 10:00:00");
}

TEST_F(MenuTest, CycleShowsTheMissingMenuFileAndThePromptAtRow10) {
  port_->Feed("z");
  MainMenuCycle();
  const std::string& sent = port_->Sent();
  EXPECT_NE(sent.find("File not found!"), std::string::npos);
  EXPECT_NE(sent.find("Node Number :"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[22;"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[10;33f"), std::string::npos);
  // Z is no letter of the menu: nothing else happens, the next cycle begins.
  EXPECT_EQ(sent.find("Thank you"), std::string::npos);
}

TEST_F(MenuTest, QuitInEitherCaseSaysGoodbyeInPlainText) {
  for (const char* key : {"q", "Q"}) {
    port_ = SetUpTestCall();
    port_->Feed(key);
    EXPECT_THROW(MainMenuCycle(), ProgramEnded);
    std::string sent = port_->Sent();
    // rfind takes the last clear, the one in QuitToBbs, so the menu's own escapes before it stay
    // out of the check. The search from position 1 then skips the escape of the clear itself.
    std::string farewell = sent.substr(sent.rfind("\x1b[2J"));
    EXPECT_NE(farewell.find("Thank you for using"), std::string::npos);
    // After the clear, nothing positions or colours.
    EXPECT_EQ(farewell.find("\x1b", 1), std::string::npos) << key;
  }
}

// The menu's prompt at row 10, column 33, counted in what the caller got.
std::size_t PromptsIn(const std::string& sent) {
  std::size_t prompts = 0;
  for (std::size_t at = sent.find("\x1b[10;33f"); at != std::string::npos;
       at = sent.find("\x1b[10;33f", at + 1))
    ++prompts;
  return prompts;
}

TEST_F(MenuTest, TimeOutAtTheMenuShowsItAgain) {
  // Nothing is typed at the first prompt; Q at the one after it.
  const int64_t start = MonotonicMilliseconds();
  // -1 means that Q has not been typed yet; the hook can run many times but must feed it just
  // once.
  int64_t typedAt = -1;
  SetFakeWaitHook([&] {
    if (typedAt < 0 && PromptsIn(port_->Sent()) == 2) {
      typedAt = MonotonicMilliseconds() - start;
      port_->Feed("q");
    }
  });
  EXPECT_THROW(MainMenu(), ProgramEnded);
  // The hook holds this test's locals by reference, so it must be gone before they are.
  SetFakeWaitHook(nullptr);
  const std::string sent = port_->Sent();
  EXPECT_EQ(PromptsIn(sent), 2u) << "the menu was not shown again after its time-out";
  EXPECT_GE(typedAt, 180000) << "the first prompt did not wait its three minutes";
  const std::size_t second = sent.rfind("Node Number :");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(sent.find("Node Number :"), second) << "the menu's status line was not shown again";
  EXPECT_LT(second, sent.find("Thank you for using"));
}

TEST_F(MenuTest, PlainTerminalAnswersAfterABlankPrompt) {
  port_ = SetUpTestCall(TestCallOptions{.ansi = false});
  port_->Feed("z");
  MainMenuCycle();
  EXPECT_EQ(port_->Sent().find("\x1b["), std::string::npos);
  // The answer stays as typed, because MainMenuCycle upper-cases a copy.
  EXPECT_EQ(InputText, "z");
}

TEST_F(MenuTest, PrintLineEndsTheLineUnlessStayOnLine) {
  LineText = "[^S^]elect";
  PrintLine(14);
  EXPECT_EQ(Output.CurrentRow, 2);
  LineText = "Answer: ";
  StayOnLine = true;
  PrintLine(11);
  EXPECT_EQ(Output.CurrentRow, 2);
  // The eight characters of "Answer: " printed from column 1 leave the cursor at 9, and StayOnLine
  // is used up by that one print.
  EXPECT_EQ(Output.CurrentColumn, 9);
  EXPECT_FALSE(StayOnLine);
  EXPECT_NE(port_->Sent().find("\x1b[1;31;40mS"), std::string::npos);  // markup on
  LineText = "x";
  EXPECT_THROW(PrintLine(0), DoorError);
}

TEST_F(MenuTest, PrintBarOnlyWithAnsi) {
  PrintBar();
  std::string sent = port_->TakeSent();
  EXPECT_NE(sent.find(std::string(80, '\xdc')), std::string::npos);
  EXPECT_NE(sent.find(std::string(80, '\xdb')), std::string::npos);
  EXPECT_NE(sent.find(std::string(80, '\xdf')), std::string::npos);
  Caller.AnsiGraphics = 0;
  // TakeSent emptied the record above, so whatever is found now comes from this second call.
  PrintBar();
  EXPECT_EQ(port_->TakeSent(), "");
}

TEST_F(MenuTest, AskAnswerCompletesAtItsLength) {
  // The z is one key too many: the answer completes at the third letter, without Enter.
  port_->Feed("abcz");
  AskAnswer(3);
  EXPECT_EQ(InputText, "abc");
  // Echoed yellow on blue.
  EXPECT_NE(port_->Sent().find("\x1b[1;33;44ma"), std::string::npos);
}

TEST(TitleScreen, StarsTitleAndBlockLetters) {
  std::vector<TitleLine> lines = TitleScreenLines();
  // 41 star lines, 3 title lines and 20 lines of block letters, 64 in all; the index ranges below
  // follow from this split.
  ASSERT_EQ(lines.size(), 41u + 3u + 20u);
  int marked = 0;
  for (int i = 0; i < 41; ++i) {
    const TitleLine& line = lines[static_cast<size_t>(i)];
    EXPECT_GE(line.colour, 1);
    EXPECT_LE(line.colour, 15);
    EXPECT_LE(line.text.size(), 80u);
    EXPECT_EQ(line.text.find_first_not_of(" .@~|{`"), std::string::npos) << line.text;
    // A line adds one for each of the five shapes it holds, however often the shape repeats within
    // it.
    for (const char* star : {"@.@", "~.~", "|.|", "{.{", "`.`"})
      marked += line.text.find(star) != std::string::npos;
  }
  EXPECT_EQ(marked, 5);
  EXPECT_EQ(lines[41].text, std::string(77, '='));
  EXPECT_EQ(lines[42].text, "Zarkane Online UFO Database Door Version 6.0");
  EXPECT_EQ(lines[42].colour, 13);
  EXPECT_EQ(lines[43].colour, 8);
  int blocks = 0;
  for (size_t i = 44; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].colour, 11);
    for (char c : lines[i].text) blocks += c == '\xdb';
  }
  EXPECT_GT(blocks, 100);
  // rfind from position 0 can match only at the start, so this is a starts-with check.
  EXPECT_EQ(lines[44 + 12].text.rfind("        ~Online UFO Database~", 0), 0u);
}

}  // namespace
