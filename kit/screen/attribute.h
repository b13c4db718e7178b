#pragma once
// Conversions between colour pairs and display attributes.

// The ANSI colour number (30 + n, 40 + n) of PC colour 0-7. PC numbering has
// blue at 1 and red at 4, ANSI the other way round; the table is its own
// inverse, so it also gives the PC colour of an ANSI number.
constexpr int kPcToAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// bg * 16 + (fg AND 16) * 8 + (fg AND 15): a foreground of 16-31 blinks.
int MakeAttribute(int fg, int bg);

struct ColourPair {
  int fg;  // 16-31 when the attribute blinks
  int bg;
};
ColourPair SplitAttribute(int attribute);
