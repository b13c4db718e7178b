#pragma once
// Framed boxes, the screen save and restore, banner letters, and the
// conversions between colour pairs and display attributes.
#include <array>
#include <cstdint>
#include <string_view>

// One word per cell of the 80x25 screen in row order: character in the low
// byte, attribute in the high byte.
using ScreenBuffer = std::array<uint16_t, 2000>;

void DrawBox(int top, int left, int bottom, int right, int style, int frameFg, int frameBg,
             int fillFg, int fillBg, int fillChar, int shadowBg, std::string_view title,
             int titleFg, int titleBg);

// Copies the local screen into `buffer`; page and fast are kept for the
// callers' sake and change nothing here.
void SaveScreen(ScreenBuffer& buffer, int page = 0, int fast = 1);

// Redraws rows 1-23 of `buffer` on both screens.
void RestoreScreen(const ScreenBuffer& buffer);

// Large 8x8 letters on the local screen only, drawn with the first character
// of `fill` (a full block when empty), top-left cell at (row, column).
void BigText(std::string_view text, std::string_view fill, int row, int column, int attribute);

// bg * 16 + (fg AND 16) * 8 + (fg AND 15): a foreground of 16-31 blinks.
int MakeAttribute(int fg, int bg);

struct ColourPair {
  int fg;  // 16-31 when the attribute blinks
  int bg;
};
ColourPair SplitAttribute(int attribute);

// The 8 rows of the banner font's glyph for a character (bit 7 is the
// leftmost column); blank for characters outside 32-127.
const std::array<uint8_t, 8>& BigFontGlyph(unsigned char c);
