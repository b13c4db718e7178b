/*
 * Tries the sysop's keys in two ways: by handing a code straight to SysopKey and reading Caller,
 * Status and the local screen, and by injecting key bytes while GetInput or SysopChat is running.
 * The fixture gives each test its own test call and a port that records what is sent. In the chat
 * tests a wait hook plays both caller and sysop by the simulated second, so the order and spacing
 * of its events matter: a silence that is too long would end the call.
 */
#include "kit/input/sysop_keys.h"

#include <gtest/gtest.h>

#include "dropfiles/caller_record.h"
#include "kit/input/input.h"
#include "kit/input/input_wait.h"
#include "kit/input/press_enter.h"
#include "kit/output/program_exit.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"
#include "testsupport/call_test_setup.h"
#include "testsupport/simulated_clock.h"

namespace {

// Built from a list of two characters because a plain literal would end at the leading zero. F10,
// code 0x4400, becomes the bytes 0 and 0x44.
std::string PcKey(char scan) { return std::string{'\0', scan}; }

// What the caller's terminal shows of the bytes sent, without the sequences.
std::string PlainText(const std::string& sent) {
  std::string text;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] != '\x1b') {
      text += sent[i];
      // An escape byte with no '[' after it is dropped alone, and the text behind it is kept.
      continue;
    }
    if (i + 1 < sent.size() && sent[i + 1] == '[') {
      // Starts at the first parameter and stops on the final byte, which the for loop then steps
      // over. For ESC [1;31mHi the scan ends on 'm' and "Hi" is kept; a sequence cut off by the
      // end of the string is dropped.
      i += 2;
      while (i < sent.size() && !(sent[i] >= '@' && sent[i] <= '~')) ++i;
    }
  }
  return text;
}

class SysopKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { port_ = SetUpTestCall(); }
  void TearDown() override { TearDownTestCall(); }
  RecordingPort* port_;
};

// The cases are running totals, not separate trials, so their order matters: two ups take the
// adjustment to -10 and one down brings it back to -5. A negative adjustment is time given to the
// caller. The last case shows that an ordinary letter changes nothing.
TEST_F(SysopKeyTest, TimeAndLevelKeys) {
  Caller.SecurityLevel = 10;
  struct Case { int code; int adjust; int level; } cases[] = {
      {key::kUp, -5, 10}, {key::kUp, -10, 10}, {key::kDown, -5, 10},
      {key::kRight, -5, 11}, {key::kLeft, -5, 10}, {key::kLeft, -5, 9}, {'a', -5, 9}};
  for (const auto& c : cases) {
    SysopKey(c.code);
    EXPECT_EQ(Caller.SysopTimeAdjust, c.adjust);
    EXPECT_EQ(Caller.SecurityLevel, c.level);
  }
  // The redraw recomputed the time left: 60 + 5.
  EXPECT_EQ(Caller.TimeLeft, 65);
}

TEST_F(SysopKeyTest, HomeTogglesTheHelpLine) {
  SysopKey(key::kHome);
  EXPECT_TRUE(Status.HelpShown);
  EXPECT_NE(LocalRow(25).find("F10=Chat"), std::string::npos);
  SysopKey(key::kHome);
  EXPECT_FALSE(Status.HelpShown);
  EXPECT_EQ(LocalRow(25).find("F10=Chat"), std::string::npos);
}

TEST_F(SysopKeyTest, FlagKeysToggleAndShowTheHelpLine) {
  struct Case { int code; int16_t* flag; } cases[] = {
      {key::kF3, &Caller.PrinterOn}, {key::kF4, &Caller.PageBell}, {key::kF7, &Caller.CallerAlarm}};
  for (const auto& c : cases) {
    // Both starting values are tried because -1 stands for on and 0 for off; the second press must
    // bring back the value it began with.
    for (int16_t before : {int16_t(-1), int16_t(0)}) {
      *c.flag = before;
      SysopKey(c.code);
      EXPECT_EQ(*c.flag, before == -1 ? 0 : -1);
      EXPECT_TRUE(Status.HelpShown);
      SysopKey(c.code);
      EXPECT_EQ(*c.flag, before);
    }
  }
  Caller.PrinterOn = 1;  // anything but -1 becomes -1
  SysopKey(key::kF3);
  EXPECT_EQ(Caller.PrinterOn, -1);
}

// With drop file type 3 the key leaves the flag alone. With type 1 a key sets its own letter,
// replaces the other one, or clears the flag to a blank when its letter is already there; each
// case starts from the flag the one before left.
TEST_F(SysopKeyTest, NextEventFlagOnlyForPcBoard) {
  Caller.DropFileType = 3;
  Caller.SysopFlag = " ";
  SysopKey(key::kAltX);
  EXPECT_EQ(Caller.SysopFlag, " ");
  Caller.DropFileType = 1;
  struct Case { int code; const char* flag; } cases[] = {
      {key::kAltX, "X"}, {key::kAltN, "N"}, {key::kAltN, " "}, {key::kAltX, "X"}, {key::kAltX, " "}};
  for (const auto& c : cases) {
    SysopKey(c.code);
    EXPECT_EQ(Caller.SysopFlag, c.flag);
    Cell cell = Screen().GetCell(24, 74);
    EXPECT_EQ(cell.ch, static_cast<uint8_t>(c.flag[0]));
    // The high attribute bit makes a cell blink. It is checked just for a letter, since a blank
    // shows nothing.
    if (c.flag[0] != ' ') {
      EXPECT_TRUE(cell.attr & 0x80) << "blinking";
    }
  }
}

TEST_F(SysopKeyTest, F9SwitchesTheLocalDisplay) {
  SysopKey(key::kF9);
  EXPECT_EQ(Caller.LocalDisplay, 0);
  EXPECT_EQ(LocalRow(24), std::string(80, ' '));
  DrawStatusLine();  // draws nothing while the display is off
  EXPECT_EQ(LocalRow(24), std::string(80, ' '));
  SysopKey(key::kF9);
  EXPECT_EQ(Caller.LocalDisplay, -1);
  EXPECT_NE(LocalRow(24).find("Jo Caller"), std::string::npos);
}

TEST_F(SysopKeyTest, F8LogsTheCallerOffWithTheFarewell) {
  InjectLocalKey(PcKey(0x42));
  // The log-off leaves GetInput as a ProgramEnded exception, so the test goes on and can look at
  // what was sent before the end.
  EXPECT_THROW(GetInput(1, 180, 14, 1, 1, "", 0, 0, 0, 0, 1), ProgramEnded);
  EXPECT_NE(port_->Sent().find("Thank you for using"), std::string::npos);
}

TEST_F(SysopKeyTest, ChatGivesTheTimeBackAndThePromptCarriesOn) {
  port_->Feed("abc");
  // Counts the scripted events. The hook can run more than once in the same second, so each event
  // also asks for its step number and then moves it on, which keeps a key or a line from being
  // delivered twice.
  int64_t step = 0;
  SetFakeWaitHook([&] {
    int64_t t = TestCallSeconds();
    if (t == 1 && step == 0) InjectLocalKey(PcKey(0x44)), ++step;          // F10
    else if (t == 3 && step == 1) port_->Feed("hi there\r"), ++step;       // the caller
    else if (t == 4 && step == 2) {                                        // the sysop
      for (const char* k : {"y", "o", "\r"}) InjectLocalKey(k);
      ++step;
    } else if (t == 5 && step == 3) InjectLocalKey(PcKey(0x44)), ++step;   // F10 again: nothing
    else if (t % 200 == 0 && t < 720) port_->Feed(".");                    // keeps the call alive
    else if (t == 720 && step == 4) InjectLocalKey("\x1b"), ++step;        // ESC ends the chat
    else if (t == 722 && step == 5) port_->Feed("\r"), ++step;             // the chat's PressEnter
    else if (t == 724 && step == 6) port_->Feed("d\r"), ++step;
  });
  // The chat's twelve minutes do not count toward the prompt's 180 seconds.
  GetInput(10, 180, 14, 1, 0, "", 0, 0, 5, 10, 1);
  // All seven events took place. Without this check a script that stuck halfway could go
  // unnoticed.
  EXPECT_EQ(step, 7);
  EXPECT_EQ(InputText, "abcd");
  EXPECT_FALSE(Call.ChatActive);
  EXPECT_EQ(Caller.SysopTimeAdjust, -12);  // 10:00 to 10:12 given back
  const std::string sent = PlainText(port_->Sent());
  EXPECT_NE(sent.find("Sysop CHAT active at 10:00"), std::string::npos);
  EXPECT_NE(sent.find("hi there"), std::string::npos);
  EXPECT_NE(sent.find("yo"), std::string::npos);
  EXPECT_NE(sent.find("Sysop CHAT ended at 10:12"), std::string::npos);
  // Searches again from one character past the first heading; finding no second one shows that F10
  // inside the chat did not open another.
  EXPECT_EQ(sent.find("Sysop CHAT active", sent.find("Sysop CHAT active") + 1), std::string::npos);
  // The prompt's screen is back, with its three letters, then the fourth.
  EXPECT_EQ(LocalRow(5).substr(9, 4), "abcd");
}

TEST_F(SysopKeyTest, ChatShownLocallyEvenWithTheDisplayOff) {
  // Turns the display off first, so the chat has to show itself locally and then put the blank
  // screen back.
  SysopKey(key::kF9);
  SetFakeWaitHook([&] {
    int64_t t = TestCallSeconds();
    if (t == 1) port_->Feed("hello\r");
    if (t == 2) {
      // During the chat the local screen shows it.
      EXPECT_NE(LocalRow(1).find("Sysop CHAT active"), std::string::npos);
      InjectLocalKey("\x1b");
    }
    // Answers the prompt that follows the chat; SysopChat would otherwise keep waiting.
    if (t == 3) port_->Feed("\r");
  });
  SysopChat();
  EXPECT_EQ(Caller.LocalDisplay, 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(LocalRow(r), std::string(80, ' ')) << r;
}

TEST_F(SysopKeyTest, ChatPastMidnightCostsNoTime) {
  TestCallOptions options;
  options.start = {2026, 12, 22, 23, 55, 0, 0, 2};
  // A second setup replaces the fixture's, and port_ is taken again so that the hook feeds the
  // port of this call.
  port_ = SetUpTestCall(options);
  SetFakeWaitHook([&] {
    int64_t t = TestCallSeconds();
    if (t == 200 || t == 400) port_->Feed(".");
    if (t == 600) InjectLocalKey("\x1b");
    if (t == 601) port_->Feed("\r");
  });
  SysopChat();
  // The 600 seconds are ten minutes. Plain subtraction of minutes of the day would give 5 - 1435 =
  // -1430 instead.
  EXPECT_EQ(Caller.SysopTimeAdjust, -10);  // 23:55 to 00:05
}

}  // namespace
