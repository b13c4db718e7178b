/*
 * Compares the exact bytes written to a string stream with ANSI on and off. Each test ends by
 * resetting the shared Console, which would otherwise point at a destroyed local stream.
 */
#include "exchanger/console.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ExchangerConsoleTest, AnsiColoursOnATerminal) {
  std::ostringstream out;
  ResetConsole(&out, true);
  SetColour(8, 7);
  ConsoleLine("title");
  SetColour(3);
  SetColour(11);
  SetColour(28, 6);
  // Colours 3 and 11 share code 36; the 8 in 11 adds ";1".
  EXPECT_EQ(out.str(), "\x1b[0;1;30;47mtitle\n\x1b[0;36;40m\x1b[0;1;36;40m\x1b[0;1;5;31;43m");
  ResetConsole(nullptr, false);
}

TEST(ExchangerConsoleTest, PlainTextOtherwise) {
  std::ostringstream out;
  ResetConsole(&out, false);
  ClearConsole();
  SetColour(8, 7);
  ConsoleLine("title");
  ConsoleLine("");
  EXPECT_EQ(out.str(), "title\n\n");
  ResetConsole(nullptr, false);
}

TEST(ExchangerConsoleTest, ControlBytesInALineAreShownEscaped) {
  std::ostringstream out;
  ResetConsole(&out, true);
  ConsoleLine("Unzipping in/\x1b]0;owned\x07\x1b[2J.UFO");
  EXPECT_EQ(out.str(), "Unzipping in/\\x1b]0;owned\\x07\\x1b[2J.UFO\n");
  ResetConsole(nullptr, false);
}

}  // namespace
