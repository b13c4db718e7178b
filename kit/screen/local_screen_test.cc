/*
 * Drives the 80x25 screen model with console bytes and direct cell writes, then reads back cells,
 * cursor and colour. The tests share the one Screen() of the process, so SetUp resets it, and
 * tables whose rows would affect each other reset it again for each row. Several tests fill rows
 * 24 and 25 with a marker and check that console output, which belongs to rows 1 to 23, left them
 * alone. Split, malformed and random input exercise the parser state that lasts from one Write to
 * the next.
 */
#include "kit/screen/local_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The characters of one row, trailing blanks removed.
std::string RowText(const LocalScreen& s, int row) {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(s.GetCell(row, c).ch);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is empty. Leading
  // blanks stay, so the text also shows its column.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class LocalScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen().Reset(); }
  // Marks the status area so tests can see it is never touched by console output.
  void MarkStatusRows() {
    // The marker is neither blank nor in the start colour, so a stray erase shows up as well as a
    // stray character.
    for (int r = 24; r <= 25; ++r)
      for (int c = 1; c <= kScreenColumns; ++c) s.PutCell(r, c, 'S', 0x70);
  }
  // ASSERT leaves only this helper: the first damaged cell is reported, not all 160, and the
  // calling test goes on.
  void ExpectStatusRowsUntouched() {
    for (int r = 24; r <= 25; ++r)
      for (int c = 1; c <= kScreenColumns; ++c)
        ASSERT_EQ(s.GetCell(r, c), (Cell{'S', 0x70})) << "row " << r << " column " << c;
  }
  LocalScreen& s = Screen();
};

TEST_F(LocalScreenTest, StartsBlankGreyOnBlackWithTheCursorHome) {
  EXPECT_EQ(s.GetCell(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(s.GetCell(25, 80), (Cell{' ', 0x07}));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.TextAttribute(), 0x07);
}

TEST_F(LocalScreenTest, TextGoesAtTheCursorInTheTextColour) {
  s.SetTextAttribute(0x1E);
  s.Write("Hi");
  EXPECT_EQ(s.GetCell(1, 1), (Cell{'H', 0x1E}));
  EXPECT_EQ(s.GetCell(1, 2), (Cell{'i', 0x1E}));
  EXPECT_EQ(s.CursorColumn(), 3);
}

TEST_F(LocalScreenTest, HighBytesAndControlGlyphsAreShownAsCharacters) {
  // 0xC9 is a box corner, 0x01 a face, 0x7F the house; NUL and form feed
  // are not acted on by the driver, so they show as glyphs too.
  s.Write(std::string("\xC9\x01\x7F\x00\x0C\xFE", 6));
  // The NUL is the fourth byte, which is why the write above passes its length; a plain literal
  // would stop there. Six glyphs take the cursor from column 1 to 7.
  const uint8_t expected[] = {0xC9, 0x01, 0x7F, 0x00, 0x0C, 0xFE};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.GetCell(1, i + 1).ch, expected[i]) << i;
  EXPECT_EQ(s.CursorColumn(), 7);
}

TEST_F(LocalScreenTest, CursorPositionWithDefaultsAndClamping) {
  struct Case {
    const char* seq;
    int row, column;
  } cases[] = {
      {"\x1b[5;10f", 5, 10}, {"\x1b[5;10H", 5, 10}, {"\x1b[H", 1, 1},     {"\x1b[f", 1, 1},
      {"\x1b[7H", 7, 1},     {"\x1b[;12H", 1, 12},  {"\x1b[0;0H", 1, 1},  {"\x1b[24;1H", 23, 1},
      {"\x1b[25;81H", 23, 80}, {"\x1b[99999;99999H", 23, 80},
  };
  for (const Case& c : cases) {
    // Starting away from home makes a result of 1;1 prove that the sequence was obeyed and not
    // ignored.
    s.SetCursor(10, 40);
    s.Write(c.seq);
    // Adding 1 skips the ESC, so a failure message shows the sequence as text and does not move
    // the cursor of the terminal it is printed on.
    EXPECT_EQ(s.CursorRow(), c.row) << c.seq + 1;
    EXPECT_EQ(s.CursorColumn(), c.column) << c.seq + 1;
  }
  s.Write("\x1b[5;10fAB");
  EXPECT_EQ(RowText(s, 5), "         AB");
}

TEST_F(LocalScreenTest, RelativeMovesAreClampedToTheWindow) {
  struct Case {
    const char* seq;
    int row, column;
  } cases[] = {
      {"\x1b[A", 9, 40},   {"\x1b[3A", 7, 40},  {"\x1b[0A", 9, 40},  {"\x1b[99A", 1, 40},
      {"\x1b[B", 11, 40},  {"\x1b[99B", 23, 40}, {"\x1b[C", 10, 41}, {"\x1b[99C", 10, 80},
      {"\x1b[D", 10, 39},  {"\x1b[5D", 10, 35}, {"\x1b[99D", 10, 1},
  };
  for (const Case& c : cases) {
    // Each move starts from 10;40, so results do not add up. A count of 0 acts as 1, giving row 9
    // for ESC [0A, and 99 up would be row -89, which is held at 1.
    s.SetCursor(10, 40);
    s.Write(c.seq);
    EXPECT_EQ(s.CursorRow(), c.row) << c.seq + 1;
    EXPECT_EQ(s.CursorColumn(), c.column) << c.seq + 1;
  }
}

TEST_F(LocalScreenTest, SaveAndRestoreTheCursor) {
  // The text at 20;70 takes the cursor away, so the X can reach 4;7 only through the restore.
  s.Write("\x1b[4;7H\x1b[s\x1b[20;70Hfar\x1b[uX");
  EXPECT_EQ(s.GetCell(4, 7).ch, 'X');
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(s.CursorColumn(), 8);
}

TEST_F(LocalScreenTest, EraseDisplayClearsOnlyTheWindowInTheCurrentColour) {
  MarkStatusRows();
  // 37 on 44 is 0x17: foreground 7, and ANSI blue (4) is colour 1 on the PC, in the background
  // bits. The erase fills with this colour, not with the start colour.
  s.Write("\x1b[10;10Hjunk\x1b[0;37;44m\x1b[2J");
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorColumn(), 1);
  for (int r = 1; r <= 23; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.GetCell(r, c), (Cell{' ', 0x17}));
  ExpectStatusRowsUntouched();
}

TEST_F(LocalScreenTest, EraseLineFromTheCursorKeepsTheCursor) {
  // HELLO fills columns 1 to 5, so the erase begins at column 6. The colour is 0x2C: ANSI red is 4
  // on the PC, bold adds 8, and the green background is 2.
  s.Write("\x1b[3;1HHELLO WORLD\x1b[3;6H\x1b[1;31;42m\x1b[K");
  EXPECT_EQ(RowText(s, 3), "HELLO");
  EXPECT_EQ(s.GetCell(3, 6), (Cell{' ', 0x2C}));
  EXPECT_EQ(s.GetCell(3, 80), (Cell{' ', 0x2C}));
  EXPECT_EQ(s.GetCell(3, 5), (Cell{'O', 0x07}));
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorColumn(), 6);
  s.Write("\x1b[0K");  // the explicit form does the same
  EXPECT_EQ(RowText(s, 3), "HELLO");
}

TEST_F(LocalScreenTest, GraphicRenditions) {
  // Each value is built up from 0x07. For 1;33;44 bold gives 0x0F, yellow (6 on the PC) makes it
  // 0x0E, and the blue background 0x1E. For the reverse row 1;32;45 gives 0x5A; swapping 2 and 5
  // while keeping the bold bit gives 0x2D.
  struct Case {
    const char* seq;
    uint8_t attr;
  } cases[] = {
      {"\x1b[0m", 0x07},
      {"\x1b[m", 0x07},
      {"\x1b[1m", 0x0F},
      {"\x1b[1;33;44m", 0x1E},               // yellow on blue
      {"\x1b[0;30;40m", 0x00},               // black on black
      {"\x1b[0;34;47m", 0x71},               // blue on grey
      {"\x1b[5;34;40m", 0x81},               // blink without a reset keeps nothing else
      {"\x1b[1;36;40m\x1b[5;36;40m", 0x8B},  // bold then blink: blinking light cyan
      {"\x1b[37;1;5;46m", 0xBF},             // order of the parameters does not matter
      {"\x1b[1;31m\x1b[0m", 0x07},
      {"\x1b[1;31m\x1b[32m", 0x0A},          // bold survives a colour change
      {"\x1b[1;32;45m\x1b[7m", 0x2D},        // reverse swaps the colours, keeps bold
      {"\x1b[44;93m", 0x1E},                 // bright foreground form
      {"\x1b[1;5;31m\x1b[22;25m", 0x04},
      {"\x1b[31;42m\x1b[39;49m", 0x07},
  };
  for (const Case& c : cases) {
    // A sequence without a 0 builds on the rendition before it. Without this reset the row that
    // expects 0x04 would keep the blue background of the row above it and give 0x14.
    s.Reset();
    s.Write(c.seq);
    EXPECT_EQ(s.TextAttribute(), c.attr) << c.seq + 1;
    s.Write("x");
    EXPECT_EQ(s.GetCell(1, 1).attr, c.attr) << c.seq + 1;
  }
}

TEST_F(LocalScreenTest, ControlCodes) {
  // A tab goes to ((column - 1) / 8 + 1) * 8 + 1. After A the cursor is in column 2, so B lands in
  // column 9; after eight digits it is in column 9 already and B lands in 17.
  struct Case {
    const char* bytes;
    const char* row1;
    const char* row2;
    int row, column;
  } cases[] = {
      {"AB\bC", "AC", "", 1, 3},        // backspace moves back without erasing
      {"\b\bA", "A", "", 1, 2},         // and stops at column 1
      {"AB\rC", "CB", "", 1, 2},
      {"AB\nC", "AB", "  C", 2, 4},     // a line feed keeps the column
      {"AB\r\nC", "AB", "C", 2, 2},
      {"A\tB", "A       B", "", 1, 10},  // to the next multiple of 8
      {"12345678\tB", "12345678        B", "", 1, 18},
      {"\a\a", "", "", 1, 1},
  };
  for (const Case& c : cases) {
    s.Reset();
    s.Write(c.bytes);
    EXPECT_EQ(RowText(s, 1), c.row1) << c.bytes;
    EXPECT_EQ(RowText(s, 2), c.row2) << c.bytes;
    EXPECT_EQ(s.CursorRow(), c.row) << c.bytes;
    EXPECT_EQ(s.CursorColumn(), c.column) << c.bytes;
  }
  // Reset clears the counter for each row, so this sees only the two bells of the last one; that
  // row must stay last in the table.
  EXPECT_EQ(s.BellCount(), 2);
  // From column 79 the next tab stop would be 81, so the cursor is held at 80.
  s.Write("\x1b[1;79H\t");
  EXPECT_EQ(s.CursorColumn(), 80);
}

TEST_F(LocalScreenTest, LongTextWrapsToTheNextLine) {
  s.Write(std::string(80, 'a'));
  EXPECT_EQ(s.GetCell(1, 80).ch, 'a');
  EXPECT_EQ(RowText(s, 2), "");
  // The b carries out the pending wrap and lands in column 1 of row 2; the c follows it, which
  // leaves the cursor in column 3.
  s.Write("bc");
  EXPECT_EQ(RowText(s, 2), "bc");
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorColumn(), 3);
  // A full line followed by a line end gives one line, not an extra blank one.
  s.Reset();
  // The CR cancels the pending wrap, so the line feed goes from row 1 to row 2. If the wrap were
  // kept, the z would end up lower.
  s.Write(std::string(80, 'a') + "\r\nz");
  EXPECT_EQ(RowText(s, 2), "z");
}

TEST_F(LocalScreenTest, WrapCanBeSwitchedOff) {
  // The b lands in column 80, and with the wrap off the cursor stays there, so c and then d
  // overwrite it.
  s.Write("\x1b[?7l" + std::string(79, 'a') + "bcd");
  EXPECT_EQ(s.GetCell(1, 80).ch, 'd');
  EXPECT_EQ(RowText(s, 2), "");
  s.Write("\x1b[?7h");
  s.Write("\x1b[2;80Hxy");
  EXPECT_EQ(RowText(s, 3), "y");
}

TEST_F(LocalScreenTest, ScrollingStaysInsideTheWindow) {
  MarkStatusRows();
  s.Write("\x1b[1;37;44m");
  for (int i = 1; i <= 30; ++i) {
    char line[8];
    snprintf(line, sizeof line, "L%02d", i);
    s.Write(line);
    // There are 29 line ends: the first 22 bring the cursor to row 23 and the other 7 scroll, so
    // L08 is in row 1. One more after L30 would scroll again and spoil the rows checked below.
    if (i < 30) s.Write("\r\n");
  }
  EXPECT_EQ(RowText(s, 1), "L08");
  EXPECT_EQ(RowText(s, 22), "L29");
  EXPECT_EQ(RowText(s, 23), "L30");
  EXPECT_EQ(s.CursorRow(), 23);
  // The row that scrolled in is blank in the colour of the moment.
  EXPECT_EQ(s.GetCell(23, 10), (Cell{' ', 0x1F}));
  ExpectStatusRowsUntouched();

  // Filling row 23 to column 80 does not scroll; the next character does.
  s.Write("\x1b[23;1H" + std::string(80, 'x'));
  EXPECT_EQ(RowText(s, 22), "L29");
  s.Write("y");
  EXPECT_EQ(RowText(s, 22), std::string(80, 'x'));
  EXPECT_EQ(RowText(s, 23), "y");
  // A line feed on row 23 scrolls too.
  s.Write("\n");
  EXPECT_EQ(RowText(s, 22), "y");
  ExpectStatusRowsUntouched();
}

TEST_F(LocalScreenTest, ConsoleOutputNeverReachesTheStatusRows) {
  MarkStatusRows();
  s.SetCursor(24, 5);  // left there by a direct write
  s.Write("X");
  EXPECT_EQ(s.GetCell(23, 5).ch, 'X');
  // Row 25 is clamped to 23 and the move down stays there, so Z follows Y. The cursor is saved and
  // restored at column 3, and the erase starts there, sparing both letters.
  s.Write("\x1b[25;1HY\x1b[99BZ\x1b[s\x1b[u\x1b[K");
  EXPECT_EQ(s.GetCell(23, 1).ch, 'Y');
  EXPECT_EQ(s.GetCell(23, 2).ch, 'Z');
  s.SetCursor(25, 1);
  // The cursor is taken from row 25 to row 23 first, so this line end scrolls the window and not
  // the status area.
  s.NewLine();
  s.SetCursor(25, 80);
  s.Write("\x1b[2J");
  ExpectStatusRowsUntouched();
}

TEST_F(LocalScreenTest, DirectCellAccessCoversAllRowsAndIgnoresOutsideCells) {
  s.PutCell(25, 80, 0xDB, 0x4E);
  s.PutCell(1, 1, 'A', 0x70);
  // These four lie just outside the edges. Without the range check 1;81 would be index 80, which
  // is the cell at 2;1, and 0;1 would be index -80, before the array.
  s.PutCell(0, 1, 'X', 0x11);
  s.PutCell(26, 1, 'X', 0x11);
  s.PutCell(1, 81, 'X', 0x11);
  s.PutCell(1, 0, 'X', 0x11);
  EXPECT_EQ(s.GetCell(25, 80), (Cell{0xDB, 0x4E}));
  EXPECT_EQ(s.GetCell(1, 1), (Cell{'A', 0x70}));
  EXPECT_EQ(s.GetCell(0, 0), Cell{});
  EXPECT_EQ(s.GetCell(26, 81), Cell{});
  // Direct writes do not move the cursor.
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorColumn(), 1);
  // Unlike console output, SetCursor may use all 25 rows: 30 is held at 25 and -4 at 1.
  s.SetCursor(30, -4);
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorColumn(), 1);
}

TEST_F(LocalScreenTest, ClearWindowClearAllAndNewLine) {
  MarkStatusRows();
  s.Write("\x1b[5;5Htext");
  s.ClearWindow(0x4F);
  EXPECT_EQ(s.GetCell(5, 5), (Cell{' ', 0x4F}));
  EXPECT_EQ(s.CursorRow(), 1);
  ExpectStatusRowsUntouched();
  s.Write("\x1b[23;10H");
  s.NewLine();
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorColumn(), 1);
  ExpectStatusRowsUntouched();
  s.ClearAll(0x07);
  EXPECT_EQ(s.GetCell(25, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(s.CursorRow(), 1);
}

TEST_F(LocalScreenTest, CellsCopyAndRestore) {
  s.Write("saved");
  // Cells returns the array by value, so the ClearAll below cannot change the copy.
  auto copy = s.Cells();
  s.ClearAll(0x07);
  s.SetCells(copy);
  EXPECT_EQ(RowText(s, 1), "saved");
}

TEST_F(LocalScreenTest, SequencesSplitAcrossWrites) {
  // The cuts fall after the ESC, inside numbers and before the final byte. The 12 arrives as 1 and
  // 2, so the parser must carry a half-read number over to the next Write.
  for (const char* piece : {"\x1b", "[", "1", "2;", "4", "0H", "\x1b[1;", "33;4", "4m", "Q"})
    s.Write(piece);
  EXPECT_EQ(s.GetCell(12, 40), (Cell{'Q', 0x1E}));
  // Byte by byte.
  std::string seq = "\x1b[3;3H\x1b[0;35;40mZ";
  for (char c : seq) s.Write(std::string_view(&c, 1));
  EXPECT_EQ(s.GetCell(3, 3), (Cell{'Z', 0x05}));
}

TEST_F(LocalScreenTest, MalformedSequencesAreHarmless) {
  struct Case {
    std::string bytes;
    int row, column;  // where the final Z lands
    const char* why;
  } cases[] = {
      {"\x1b[" + std::string(5000, '9') + ";" + std::string(5000, '9') + "HZ", 23, 80, "huge numbers"},
      {"\x1b[" + std::string(200, ';') + "mZ", 1, 1, "many empty parameters"},
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;31mZ", 1, 1, "many parameters"},
      {"\x1b[12$qZ", 1, 1, "intermediate byte"},
      {"\x1b[5:3mZ", 1, 1, "sub-parameters"},
      {"\x1b[3\rZ", 1, 1, "control code breaks the sequence off"},
      {"\x1b[?25lZ", 1, 1, "private mode"},
      {"\x1b[6nZ", 1, 1, "status report request"},
      {"\x1b[1?HZ", 1, 1, "misplaced marker"},
      {"\x1b[\x18Z", 1, 1, "cancelled"},
      {"\x1b\x1b[5;5HZ", 5, 5, "doubled ESC"},
      {"\x1b[\x1b[5;5HZ", 5, 5, "ESC inside a sequence starts a new one"},
      {"\x1b[5;5\xC9Z", 1, 2, "a high byte breaks the sequence and is shown"},
      {"\x1b" "cZ", 1, 2, "unknown escape: the ESC is dropped"},
  };
  for (const Case& c : cases) {
    s.Reset();
    // Reset blanks all 25 rows, so the marker has to be written again for each case.
    MarkStatusRows();
    s.Write(c.bytes);
    EXPECT_EQ(s.GetCell(c.row, c.column).ch, 'Z') << c.why;
    ExpectStatusRowsUntouched();
  }
  s.Reset();
  // The table checks only where the Z lands; this run checks that the byte that broke the sequence
  // is itself shown in column 1.
  s.Write("\x1b[5;5\xC9Z");
  EXPECT_EQ(s.GetCell(1, 1).ch, 0xC9);
}

TEST_F(LocalScreenTest, RandomBytesKeepTheScreenConsistent) {
  // With a fixed seed mt19937 gives the same numbers on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  const std::string alphabet = "\x1b[;0123456789HfABCDsuJKm?\r\n\b\t\aXY\xC4\xB3";
  MarkStatusRows();
  for (int round = 0; round < 20000; ++round) {
    std::string chunk;
    int length = random() % 8 + 1;
    for (int i = 0; i < length; ++i) {
      // About three bytes in four come from the alphabet, so that real sequences form often; the
      // rest may have any of the 256 values.
      chunk += (random() % 4 == 0) ? static_cast<char>(random() % 256)
                                   : alphabet[random() % alphabet.size()];
    }
    s.Write(chunk);
    ASSERT_GE(s.CursorRow(), 1);
    // The limit is 23, not 25, because the loop moves the cursor only through Write.
    ASSERT_LE(s.CursorRow(), 23);
    ASSERT_GE(s.CursorColumn(), 1);
    ASSERT_LE(s.CursorColumn(), 80);
  }
  ExpectStatusRowsUntouched();
}

TEST_F(LocalScreenTest, ResetReturnsToTheStartState) {
  s.Write("\x1b[10;10H\x1b[1;31mtext\x1b[5;5H\x1b[s\x1b[");  // left inside a sequence
  s.SetCursorVisible(false);
  s.Reset();
  EXPECT_EQ(s.GetCell(10, 10), (Cell{' ', 0x07}));
  EXPECT_EQ(s.TextAttribute(), 0x07);
  EXPECT_TRUE(s.CursorVisible());
  s.Write("H");  // a plain letter again, not the end of the old sequence
  EXPECT_EQ(s.GetCell(1, 1).ch, 'H');
  // The position 5;5 was saved before the reset. It must be back at 1;1, so the star replaces the
  // H there.
  s.Write("\x1b[u*");
  EXPECT_EQ(s.GetCell(1, 1).ch, '*');
}

}  // namespace
