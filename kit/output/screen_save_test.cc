/*
 * Checks that a saved screen returns unchanged on both sides, along with the attribute packing and
 * the large font. The main test draws a varied picture, saves it, spoils the screen and restores
 * it. The bytes sent during the restore are replayed into a second LocalScreen that stands for the
 * caller's terminal, and both screens are then compared with the saved words.
 */
#include <string>

#include "kit/output/clear_screen.h"
#include "kit/output/draw_box.h"
#include "kit/output/screen_save.h"
#include "kit/output/show_text.h"
#include "kit/screen/attribute.h"
#include "kit/screen/big_font.h"
#include "kit/screen/big_text.h"
#include "testsupport/kit_test_fixture.h"

namespace {

class ScreenSaveTest : public KitTest {};

TEST_F(ScreenSaveTest, RestoreRebuildsTheWindowOnBothScreens) {
  ClearScreen(0);
  ShowText("Plain words on row one", 7, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  ShowText("[^S^]elect |[|1|]| %}blinking}", 14, 1, 0, 0, 5, 20, 0, 0, 0, 1);
  ShowText(std::string(80, '='), 12, 4, 0, 0, 12, 1, 0, 0, 0, 0);
  // Nine characters from column 72 end exactly at row 23, column 80. RestoreScreen must finish
  // that row without a line end, which would scroll the picture up.
  ShowText("last cell", 15, 2, 1, 0, 23, 72, 0, 0, 0, 0);
  // Blinking dark colours: their sequence has no reset or bold of its own.
  ShowText("dim blink", 2, 1, 1, 0, 8, 3, 0, 0, 0, 0);
  ShowText("%*@dark@ and %*~blue~", 6, 0, 0, 0, 9, 3, 0, 0, 0, 1);
  DrawBox(14, 5, 20, 40, 2, 11, 0, 1, 0, 176, 0, "Box", 15, 4);
  ScreenBuffer saved;
  SaveScreen(saved);

  ClearScreen(3);
  ShowText("something else", 7, 0, 0, 0, 5, 20, 0, 0, 0, 0);
  // Drops the bytes of the drawing, so that the stream read after the restore holds nothing else.
  Sent();
  RestoreScreen(saved);
  const std::string stream = Sent();

  // The caller's screen, rebuilt from what was sent to it.
  LocalScreen caller;
  caller.Write(stream);
  for (int row = 1; row <= kWindowRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Screen positions count from 1 and the buffer from 0: row 2, column 1 is word 80.
      const uint16_t word = saved[static_cast<size_t>((row - 1) * 80 + column - 1)];
      const Cell local = Screen().GetCell(row, column);
      const Cell remote = caller.GetCell(row, column);
      ASSERT_EQ(local.ch, word & 0xFF) << row << "," << column;
      ASSERT_EQ(local.attr, word >> 8) << row << "," << column;
      ASSERT_EQ(remote.ch, word & 0xFF) << row << "," << column;
      ASSERT_EQ(remote.attr, word >> 8) << row << "," << column;
    }
  }
  // Rows 24-25 are the status line's: the restore never goes there.
  EXPECT_EQ(stream.find("\x1b[24;"), std::string::npos);
  EXPECT_EQ(stream.find("\x1b[25;"), std::string::npos);
}

TEST_F(ScreenSaveTest, SaveHoldsCharacterLowAttributeHigh) {
  Screen().PutCell(1, 1, 'A', 0x1E);
  // The last cell, word 24 * 80 + 79 = 1999: saving takes in the status rows, although restoring
  // leaves them out.
  Screen().PutCell(25, 80, 0xDB, 0x8C);
  ScreenBuffer saved;
  SaveScreen(saved, 0, 1);
  EXPECT_EQ(saved[0], 0x1E41);
  EXPECT_EQ(saved[1999], 0x8CDB);
}

// Foregrounds 16 to 31 are the blinking forms of 0 to 15: 31 on 4 gives 15 + 4 * 16 + 128 = 207,
// and splitting 207 must give 31 and 4 again.
TEST_F(ScreenSaveTest, AttributesAndColourPairs) {
  struct Case {
    int fg, bg, attr;
  } cases[] = {{15, 4, 0x4F}, {31, 4, 207}, {12, 0, 0x0C}, {28, 0, 0x8C}, {0, 7, 0x70},
               {16, 0, 0x80}};
  for (const auto& c : cases) {
    EXPECT_EQ(MakeAttribute(c.fg, c.bg), c.attr) << c.fg << "/" << c.bg;
    ColourPair pair = SplitAttribute(c.attr);
    EXPECT_EQ(pair.fg, c.fg) << c.attr;
    EXPECT_EQ(pair.bg, c.bg) << c.attr;
  }
}

TEST_F(ScreenSaveTest, BigTextDrawsTheFontOnTheLocalScreenOnly) {
  BigText("AB", "#", 8, 20, 207);
  const auto& a = BigFontGlyph('A');
  const auto& b = BigFontGlyph('B');
  for (int r = 0; r < 8; ++r) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool on_a = a[static_cast<size_t>(r)] & (0x80 >> bit);
      const bool on_b = b[static_cast<size_t>(r)] & (0x80 >> bit);
      const Cell ca = Screen().GetCell(8 + r, 20 + bit);
      const Cell cb = Screen().GetCell(8 + r, 28 + bit);
      EXPECT_EQ(ca.ch, on_a ? '#' : ' ');
      // Cells under clear bits keep the attribute 0x07, so the fill colour touches only the
      // strokes.
      EXPECT_EQ(ca.attr, on_a ? 207 : 0x07);
      EXPECT_EQ(cb.ch, on_b ? '#' : ' ');
    }
  }
  EXPECT_EQ(Sent(), "");

  // An empty fill draws full blocks; letters past the edge are cut off.
  Screen().Reset();
  // An 8x8 letter from here would reach row 27 and column 83, so only rows 20 to 25 and columns 76
  // to 80 can show it. Code 219 is the full block.
  BigText("W", "", 20, 76, 0x0F);
  int blocks = 0;
  for (int r = 20; r <= 25; ++r)
    for (int c = 76; c <= 80; ++c) blocks += Screen().GetCell(r, c).ch == 219;
  EXPECT_GT(blocks, 0);
}

TEST_F(ScreenSaveTest, FontCoversEveryPrintableCodeWithDistinctGlyphs) {
  for (int c = 33; c < 127; ++c) {
    const auto& g = BigFontGlyph(static_cast<unsigned char>(c));
    int bits = 0;
    for (auto row : g) bits += __builtin_popcount(row);
    EXPECT_GT(bits, 0) << c;
    // Starting at c + 1 compares each pair once.
    for (int d = c + 1; d < 127; ++d)
      EXPECT_NE(g, BigFontGlyph(static_cast<unsigned char>(d))) << c << " and " << d;
  }
  // Space, control codes and codes above the printable range have blank glyphs rather than
  // failing.
  for (int c : {0, 10, 31, 32, 200}) {
    for (auto row : BigFontGlyph(static_cast<unsigned char>(c))) EXPECT_EQ(row, 0) << c;
  }
}

}  // namespace
