#pragma once
// The door's own 8x8 banner font.
#include <array>
#include <cstdint>

// The 8 rows of the banner font's glyph for a character (bit 7 is the
// leftmost column); blank for characters outside 32-127.
const std::array<uint8_t, 8>& BigFontGlyph(unsigned char c);
