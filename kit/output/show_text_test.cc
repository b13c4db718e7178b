/*
 * Pins down the exact bytes sent to the caller and the matching local screen for ShowText and for
 * the clearing and line-feed functions that share its position. Most tests choose a caller form,
 * make one call and compare what Sent() returns, which also empties it for the next check. Later
 * tests look at cells of the local screen, and one replays the sent bytes into a second screen to
 * show that both sides stay alike.
 */
#include <string>

#include "kit/output/ansi_colour.h"
#include "kit/output/clear_screen.h"
#include "kit/output/clear_to_eol.h"
#include "kit/output/draw_box.h"
#include "kit/output/new_lines.h"
#include "kit/output/show_text.h"
#include "testsupport/kit_test_fixture.h"

namespace {

class ShowTextTest : public KitTest {};

// The three kinds of caller: ANSI with colour, ANSI positioning without colour, and no escape
// sequences at all.
enum Form { kColour, kMono, kPlain };

void SetForm(Form form) {
  Caller.AnsiGraphics = form == kPlain ? 0 : -1;
  Caller.ColourAllowed = form == kColour ? -1 : 0;
}

// Shorthand with markup on and with beep, line end, centring and case change off.
void Show(const std::string& text, int fg, int bg, int blink, int row, int column) {
  ShowText(text, fg, bg, blink, 0, row, column, 0, 0, 0, 1);
}

TEST_F(ShowTextTest, SelectInEachForm) {
  struct Case {
    Form form;
    std::string expected;
  } cases[] = {
      {kColour, E("[5;10f") + E("[0;37;40m[") + E("[0m") + E("[1;31;40mS") + E("[0m") +
                    E("[0;37;40m]elect") + E("[0m")},
      {kMono, E("[5;10f") + "[S]elect" + E("[0m")},
      {kPlain, "[S]elect"},
  };
  for (const auto& c : cases) {
    SetForm(c.form);
    Show("[^S^]elect", 7, 0, 0, 5, 10);
    EXPECT_EQ(Sent(), c.expected) << c.form;
    // The 8 visible characters from column 10 leave column 18 in all three forms; markers and
    // escape sequences take up no columns.
    EXPECT_EQ(Output.CurrentColumn, 18) << c.form;
  }
}

// Each case: the text, base fg/bg/blink, and the coloured copy expected
// between the positioning and the final reset.
TEST_F(ShowTextTest, MarkupSpans) {
  // A span is closed by a reset and the base colours are sent again, even when no text follows.
  // Blinking sequences start with 5 and contain no reset or bold, so a bright blinking span needs
  // two: first 1;34;40, then 5;34;40.
  const std::string R = E("[0m");
  struct Case {
    const char* what;
    std::string text;
    int fg, bg, blink;
    std::string coloured;
    std::string plain;
  } cases[] = {
      {"dark", "*{x{y", 7, 0, 0,
       E("[0;37;40m") + R + E("[0;33;40mx") + R + E("[0;37;40my"), "xy"},
      {"blink bright doubles", "%~x~", 7, 0, 0,
       E("[0;37;40m") + R + E("[1;34;40m") + E("[5;34;40mx") + R + E("[0;37;40m"), "x"},
      {"dark blink *%", "A*%@dim@B", 7, 1, 0,
       E("[0;37;44mA") + R + E("[5;36;44mdim") + R + E("[0;37;44mB"), "AdimB"},
      {"dark blink %*", "A%*@dim@B", 7, 1, 0,
       E("[0;37;44mA") + R + E("[5;36;44mdim") + R + E("[0;37;44mB"), "AdimB"},
      {"base blink on rest, not span", "a@b@c", 2, 0, 1,
       E("[5;32;40ma") + R + E("[1;36;40mb") + R + E("[5;32;40mc"), "abc"},
      {"base blink bright", "z", 12, 0, 1, E("[1;31;40m") + E("[5;31;40mz"), "z"},
      {"span in span returns to base", "@a^b^c@", 7, 0, 0,
       E("[0;37;40m") + R + E("[1;36;40ma") + R + E("[1;31;40mb") + R + E("[0;37;40mc") + R +
           E("[0;37;40m"),
       "abc"},
      {"unmatched marker is text", "@a@ b @", 7, 0, 0,
       E("[0;37;40m") + R + E("[1;36;40ma") + R + E("[0;37;40m b @"), "a b @"},
      {"percent and asterisks unchanged", "50% off *****", 7, 0, 0, E("[0;37;40m50% off *****"),
       "50% off *****"},
      {"all markers", "|a|`b`}c}", 0, 0, 0,
       E("[0;30;40m") + R + E("[1;35;40ma") + R + E("[0;30;40m") + R + E("[1;32;40mb") + R +
           E("[0;30;40m") + R + E("[1;37;40mc") + R + E("[0;30;40m"),
       "abc"},
      // The plain copy is exactly the text the coloured copy shows, also when
      // a modified span is followed by a marker without partner.
      {"plain matches coloured", "*@A@ x@", 7, 0, 0,
       E("[0;37;40m") + R + E("[0;36;40mA") + R + E("[0;37;40m x@"), "A x@"},
  };
  for (const auto& c : cases) {
    SetForm(kColour);
    Show(c.text, c.fg, c.bg, c.blink, 2, 1);
    // The last reset is the one ShowText adds after the rendered text, not part of the markup.
    EXPECT_EQ(Sent(), E("[2;1f") + c.coloured + R) << c.what;
    SetForm(kPlain);
    Show(c.text, c.fg, c.bg, c.blink, 2, 1);
    EXPECT_EQ(Sent(), c.plain) << c.what;
  }
}

TEST_F(ShowTextTest, MarkupOffShowsEveryCharacter) {
  SetForm(kPlain);
  ShowText("[^S^]elect", 7, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  EXPECT_EQ(Sent(), "[^S^]elect");
  // With markup off the two ^ characters count as text, so 10 characters lead to column 11.
  EXPECT_EQ(Output.CurrentColumn, 11);
}

// The visible text is 27 characters, so centring starts it at (80 - 27) / 2 = 26 and overrides the
// column 3 passed in; the row is kept.
TEST_F(ShowTextTest, PressEnterCentredAtColumn26) {
  ShowText(" Press (%}ENTER}) to Continue ", 14, 0, 0, 0, 12, 3, 0, 1, 0, 1);
  EXPECT_EQ(Sent(), E("[12;26f") + E("[1;33;40m Press (") + E("[0m") + E("[1;37;40m") +
                        E("[5;37;40mENTER") + E("[0m") + E("[1;33;40m) to Continue ") +
                        E("[0m"));
  EXPECT_EQ(Output.CurrentColumn, 26 + 27);
}

TEST_F(ShowTextTest, CentringRules) {
  SetForm(kPlain);
  struct Case {
    int length;
    int column;
  } cases[] = {{10, 35}, {79, 1}, {80, 1}, {0, 40}};
  for (const auto& c : cases) {
    ShowText(std::string(static_cast<size_t>(c.length), 'x'), 7, 0, 0, 0, 1, 60, 0, 1, 0, 0);
    // Plain output has no positioning sequence, so the start is inferred from the column left
    // behind: 10 characters from 35 end at 45, and the two full-width cases stop at 80.
    EXPECT_EQ(Output.CurrentColumn, std::min(80, c.column + c.length)) << c.length;
  }
  // Back to the colour form, where the start column can be read from the bytes themselves.
  SetForm(kColour);
  Sent();
  // Longer than the line: the given column holds.
  ShowText(std::string(81, 'x'), 7, 0, 0, 0, 1, 5, 0, 1, 0, 0);
  EXPECT_EQ(Sent().substr(0, 6), E("[1;5f"));
}

TEST_F(ShowTextTest, PositionsAreClampedAndContinued) {
  SetForm(kMono);
  Show("row thirty", 7, 0, 0, 30, 90);
  EXPECT_EQ(Sent(), E("[23;80frow thirty") + E("[0m"));
  Show("AB", 7, 0, 0, 4, 1);
  // Row and column 0 mean "go on from here": after "AB" at column 1 the next text starts at column
  // 3.
  Show("CD", 7, 0, 0, 0, 0);
  EXPECT_EQ(Sent(), E("[4;1fAB") + E("[0m") + E("[4;3fCD") + E("[0m"));
  // Negative values are not 0, so they do set the position and are then clamped to 1.
  Show("neg", 7, 0, 0, -3, -7);
  EXPECT_EQ(Sent(), E("[1;1fneg") + E("[0m"));
}

TEST_F(ShowTextTest, ColumnCapsAt79Then80) {
  SetForm(kMono);
  Show(std::string(78, 'a'), 7, 0, 0, 3, 1);
  EXPECT_EQ(Output.CurrentColumn, 79);
  Sent();
  // Text that runs past the edge is still sent whole; only the remembered column is capped, and
  // the row stays at 3.
  Show("12345", 7, 0, 0, 0, 0);
  EXPECT_EQ(Sent(), E("[3;79f12345") + E("[0m"));
  EXPECT_EQ(Output.CurrentColumn, 80);
  EXPECT_EQ(Output.CurrentRow, 3);
}

TEST_F(ShowTextTest, BeepCaseAndLineEnd) {
  SetForm(kPlain);
  ShowText("Hello", 7, 0, 0, 1, 1, 1, 1, 0, 1, 0);
  // The bell comes after the text but before the line end.
  EXPECT_EQ(Sent(), "HELLO\a\r\n");
  EXPECT_EQ(Output.CurrentRow, 2);
  EXPECT_EQ(Output.CurrentColumn, 1);
  ShowText("MiXeD", 7, 0, 0, 0, 0, 0, 0, 0, -1, 0);
  EXPECT_EQ(Sent(), "mixed");
  EXPECT_EQ(Screen().BellCount(), 0);  // the local side does not beep
}

TEST_F(ShowTextTest, LocalModeSendsNothingAndNoColourRequestsAreWhite) {
  Caller.LocalMode = 1;
  Show("^x^", 7, 0, 0, 1, 1);
  EXPECT_EQ(Sent(), "");
  // The position moves on although nothing was sent, so later output lands in the right place in
  // local mode too.
  EXPECT_EQ(Output.CurrentColumn, 2);
  Caller.LocalMode = 0;
  Caller.ColourAllowed = 0;
  // Without colour permission the requested 12 on 4 is replaced by bright white on black.
  EXPECT_EQ(AnsiColour(12, 4), E("[1;37;40m"));
  Caller.ColourAllowed = -1;
  // Colours are passed in PC order and sent in ANSI order: 14 becomes 1;33 (yellow) and background
  // 1 becomes 44 (blue). Numbers out of range, as below, fall back to bright white on black.
  EXPECT_EQ(AnsiColour(14, 1), E("[1;33;44m"));
  EXPECT_EQ(AnsiColour(99, 9), E("[1;37;40m"));
  EXPECT_EQ(AnsiColour(-1, -1), E("[1;37;40m"));
}

TEST_F(ShowTextTest, LocalScreenShowsWhatTheCallerSees) {
  Show("[^S^]elect", 7, 1, 0, 5, 10);
  EXPECT_EQ(RowText(5, 10, 17), "[S]elect");
  EXPECT_EQ(AttrAt(5, 10), 0x17);
  // 0x1C is light red on blue for the marked letter; the brackets around it keep the base 0x17.
  EXPECT_EQ(AttrAt(5, 11), 0x1C);
  EXPECT_EQ(AttrAt(5, 12), 0x17);
  EXPECT_EQ(Screen().TextAttribute(), 0x0F);
  EXPECT_EQ(Screen().CursorRow(), 5);
  EXPECT_EQ(Screen().CursorColumn(), 18);

  Show("%^B^", 7, 0, 0, 6, 1);
  // 0x8C is the blink bit 0x80 plus light red, 12.
  EXPECT_EQ(AttrAt(6, 1), 0x8C);

  // A caller without ANSI: the local copy is plain text at the position.
  SetForm(kPlain);
  Show("@plain@", 7, 0, 0, 7, 3);
  EXPECT_EQ(RowText(7, 3, 7), "plain");

  Caller.LocalDisplay = 0;
  Show("hidden", 7, 0, 0, 8, 1);
  EXPECT_EQ(RowText(8, 1, 6), "      ");
}

// The caller's screen, rebuilt from the bytes it was sent, matches the local
// screen cell for cell, also for blinking dark colours whose sequence does
// not reset the rendition, and after a clear that left bold on.
TEST_F(ShowTextTest, TheCallersScreenAndTheLocalOneAgree) {
  LocalScreen caller;
  // Feeds the caller's screen after each call, so the sequences arrive in the order and grouping
  // in which they were sent.
  auto step = [&](auto show) {
    show();
    caller.Write(Sent());
  };
  step([] { ClearScreen(0); });
  step([] { Show("bright ^red^ text", 14, 0, 0, 2, 1); });
  step([] { Show("dark blink", 2, 0, 1, 3, 1); });
  EXPECT_EQ(AttrAt(3, 1), 0x82);  // green blinking, not light green
  step([] { Show("%*@dark span@ after", 5, 1, 1, 4, 1); });
  step([] { ClearScreen(4); });
  step([] { Show("after a red clear", 3, 0, 1, 5, 1); });
  step([] { DrawBox(7, 2, 11, 30, 2, 3, 0, 1, 3, 177, 0, "Box", 6, 1); });
  step([] { Show("blink again", 1, 7, 1, 12, 4); });
  step([] { ClearToEol(12, 8, 2); });
  // Rows 24 and 25 are left out, because the status line is drawn locally and not sent.
  for (int row = 1; row <= kWindowRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      ASSERT_EQ(Screen().GetCell(row, column), caller.GetCell(row, column))
          << row << "," << column;
  // After the red clear the bold it set stays, on both screens.
  EXPECT_EQ(AttrAt(5, 1), 0x8B);
}

TEST_F(ShowTextTest, NewLinesPastTheLastRow) {
  Output.CurrentRow = 22;
  Output.CurrentColumn = 9;
  NewLines(3);
  // Three line ends from row 22 run past the window and are sent as five CR LF pairs; with a CR in
  // InputText, as below, just the three asked for go out. The row stops at 23 either way.
  EXPECT_EQ(Sent(), "\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(Output.CurrentRow, 23);
  EXPECT_EQ(Output.CurrentColumn, 1);

  InputText = "\r";
  Output.CurrentRow = 22;
  NewLines(3);
  EXPECT_EQ(Sent(), "\r\n\r\n\r\n");

  Output.CurrentColumn = 9;
  // Counts of zero or less send nothing and do not even return the column to 1.
  NewLines(0);
  NewLines(-2);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(Output.CurrentColumn, 9);
}

TEST_F(ShowTextTest, NewLinesScrollsOnlyTheTextWindow) {
  DrawStatusLine();
  const std::string status24 = RowText(24);
  const std::string status25 = RowText(25);
  Show("top line", 7, 0, 0, 1, 1);
  Show("bottom line", 7, 0, 0, 23, 1);
  NewLines(1);
  // The line from row 23 must move up by exactly one, while the status rows saved above stay as
  // they were.
  EXPECT_EQ(RowText(22, 1, 11), "bottom line");
  EXPECT_EQ(RowText(23, 1, 11), std::string(11, ' '));
  EXPECT_EQ(RowText(24), status24);
  EXPECT_EQ(RowText(25), status25);
}

// Backgrounds are reduced to 0 to 7 by dropping multiples of 8: 12 gives 4 (red, 41), 17 gives 1
// (blue, 44) and 40 gives 0. A negative value gives black.
TEST_F(ShowTextTest, ClearScreenFoldsTheBackground) {
  struct Case {
    int background;
    std::string trail;
    uint8_t attr;
  } cases[] = {{12, "41m", 0x4F}, {40, "40m", 0x0F}, {3, "46m", 0x3F}, {17, "44m", 0x1F},
               {31, "47m", 0x7F}, {-1, "40m", 0x0F}};
  for (const auto& c : cases) {
    Show("junk", 7, 0, 0, 5, 5);
    Sent();
    ClearScreen(c.background);
    // The exact match also shows that redrawing the status line sends the caller nothing.
    EXPECT_EQ(Sent(), E("[1;37;") + c.trail + E("[2J")) << c.background;
    // The mask compares the background bits alone.
    EXPECT_EQ(AttrAt(5, 5) & 0x70, c.attr & 0x70) << c.background;
    EXPECT_EQ(RowText(5, 5, 8), "    ");
    EXPECT_EQ(Output.CurrentRow, 1);
    EXPECT_EQ(Output.CurrentColumn, 1);
    // The status line is drawn again on rows 24-25.
    EXPECT_EQ(AttrAt(25, 60), 0x70);
    EXPECT_EQ(RowText(25, 60, 68), "HOME=Help");
  }
}

TEST_F(ShowTextTest, ClearScreenWithoutAnsi) {
  SetForm(kPlain);
  Show("junk", 7, 0, 0, 5, 5);
  Sent();
  ClearScreen(4);
  // A caller without ANSI gets a form feed, while the local screen still takes the background
  // colour.
  EXPECT_EQ(Sent(), "\f");
  EXPECT_EQ(RowText(5, 5, 8), "    ");
  EXPECT_EQ(AttrAt(5, 5) & 0x70, 0x40);
}

TEST_F(ShowTextTest, ClearToEol) {
  Show(std::string(80, 'x'), 7, 0, 0, 5, 1);
  // A position away from the target, so that the move to row 5, column 10 can be seen.
  Output.CurrentRow = 3;
  Output.CurrentColumn = 4;
  Sent();
  ClearToEol(5, 10, 1);
  const std::string empty_at_5_10 = E("[5;10f") + E("[0;30;40m") + E("[0m");
  // An empty text positions the cursor, the colour and erase sequences follow, and the same empty
  // text puts the cursor back at the start of the cleared part.
  EXPECT_EQ(Sent(), empty_at_5_10 + E("[1;37;44m") + E("[0K") + empty_at_5_10);
  EXPECT_EQ(Output.CurrentRow, 5);
  EXPECT_EQ(Output.CurrentColumn, 10);
  EXPECT_EQ(RowText(5), std::string(9, 'x') + std::string(71, ' '));
  // Erased cells take bright white on blue, 0x1F; column 9, just before them, keeps its old
  // attribute.
  EXPECT_EQ(AttrAt(5, 10), 0x1F);
  EXPECT_EQ(AttrAt(5, 9), 0x07);
  EXPECT_EQ(Screen().CursorRow(), 5);
  EXPECT_EQ(Screen().CursorColumn(), 10);

  // Without ANSI the caller gets nothing and the position stays.
  SetForm(kPlain);
  Output.CurrentRow = 3;
  Output.CurrentColumn = 4;
  ClearToEol(6, 1, 0);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(Output.CurrentRow, 3);
  EXPECT_EQ(Output.CurrentColumn, 4);

  // Out of range: nothing at all.
  SetForm(kColour);
  // Each pair is one step outside the window of rows 1 to 23 and columns 1 to 80. A refused call
  // must also leave the stored row at 3.
  for (auto [row, column] : {std::pair{0, 1}, {24, 1}, {1, 0}, {1, 81}}) {
    ClearToEol(row, column, 0);
    EXPECT_EQ(Sent(), "") << row << "," << column;
  }
  EXPECT_EQ(Output.CurrentRow, 3);
}

}  // namespace
