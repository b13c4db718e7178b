#pragma once
// Conversions between colour pairs and display attributes.

// bg * 16 + (fg AND 16) * 8 + (fg AND 15): a foreground of 16-31 blinks.
int MakeAttribute(int fg, int bg);

struct ColourPair {
  int fg;  // 16-31 when the attribute blinks
  int bg;
};
ColourPair SplitAttribute(int attribute);
