/*
 * Drives the editor's console through string streams, with the two terminal flags set by hand, so
 * that plain and terminal behaviour can be compared byte for byte. The decoding of typed UTF-8 and
 * the repeated number prompt are checked as well.
 */
#include "door/editor_console.h"

#include <sstream>

#include <gtest/gtest.h>

TEST(EditorConsole, TypedUtf8BecomesPcCharacters) {
  struct Case { std::string typed; std::string stored; } cases[] = {
      {"saucer", "saucer"},
      {"caf\xc3\xa9", "caf\x82"},          // é
      {"\xe2\x96\x91", "\xb0"},            // light shade
      {"\xe2\x82\xac", "?"},               // the euro sign has no PC glyph
      {"a\xff" "b", "a?b"},                // not UTF-8
      {"\xc3", "?"},                       // cut short
      {"tab\there", "tab\there"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.typed), c.stored) << c.typed;
}

TEST(EditorConsole, PlainOutputCarriesNoSequences) {
  std::istringstream in("x\n");
  std::ostringstream out;
  EditorConsole console{&in, &out, false, false};
  ConsoleColour(console, 14);
  ConsoleClear(console);
  ConsolePrintLine(console, "\x1b[2Jhi");
  EXPECT_EQ(ConsoleReadLine(console, "? "), "x");
  ConsoleFinish(console);
  EXPECT_EQ(out.str(), "\x1b[2Jhi\n? ");  // raw bytes, no colour or clearing of its own
}

TEST(EditorConsole, TerminalGetsColoursAndHarmlessGlyphs) {
  std::istringstream in;
  std::ostringstream out;
  EditorConsole console{&in, &out, true, true};
  ConsoleColour(console, 9);
  ConsoleClear(console);
  ConsolePrintLine(console, "\x1b[2J\x82");
  ConsoleFinish(console);
  // The escape byte inside the text comes out as the left arrow E2 86 90, so the "[2J" after it is
  // shown as ordinary characters. Only the colour, the clearing and the final reset are real
  // sequences.
  EXPECT_EQ(out.str(), "\x1b[1;34m\x1b[2J\x1b[H\xe2\x86\x90[2J\xc3\xa9\n\x1b[0m");
  EXPECT_THROW(ConsoleReadLine(console), ConsoleInputEnded);
}

TEST(EditorConsole, NumberPromptAsksAgainUntilANumber) {
  std::istringstream in("\nabc\n 7 \n");
  std::ostringstream out;
  EditorConsole console{&in, &out, false, false};
  // The empty line and "abc" each bring the prompt back, hence three prompts; the accepted answer
  // keeps its blanks.
  EXPECT_EQ(ConsoleReadNumber(console, "N: "), " 7 ");
  EXPECT_EQ(out.str(), "N: N: N: ");
  EXPECT_THROW(ConsoleReadNumber(console, "N: "), ConsoleInputEnded);
}
