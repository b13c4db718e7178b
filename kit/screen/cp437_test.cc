/*
 * Checks the CP437 tables in both directions, and the UTF-8 text made from them.
 */
#include "kit/screen/cp437.h"

#include <gtest/gtest.h>

#include <set>

TEST(Cp437, GlyphSpotChecks) {
  struct Case {
    uint8_t byte;
    char32_t code;
  } cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0D, U'♪'},
      {0x18, U'↑'}, {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x1F, U'▼'}, {'A', U'A'},
      {'~', U'~'},  {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9E, U'₧'}, {0xB0, U'░'}, {0xB3, U'│'},
      {0xC4, U'─'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE1, U'ß'},
      {0xE3, U'π'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.code) << int(c.byte);
}

// Byte 0 is left out because it shows a blank like byte 32, and a blank maps back to 32. The other
// 255 glyphs must differ, or the way back would be ambiguous.
TEST(Cp437, EveryByteHasItsOwnVisibleGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    char32_t code = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_GE(code, U' ') << b;
    EXPECT_NE(code, U'\x7F') << b;
    EXPECT_TRUE(seen.insert(code).second) << "glyph used twice at " << b;
    EXPECT_EQ(UnicodeToCp437(code), b);
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

TEST(Cp437, Utf8Forms) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");  // ╔═╗
  // The explicit length of 3 keeps the zero byte inside the string; it comes out as a blank.
  EXPECT_EQ(Cp437ToUtf8(std::string("A\x00\x81", 3)), "A \xC3\xBC");
  std::string out;
  AppendUtf8(out, U'\U0001F47D');
  // 0xD800 is a surrogate, so U+FFFD (EF BF BD) is written in its place.
  AppendUtf8(out, 0xD800);  // not a character: replaced
  EXPECT_EQ(out, "\xF0\x9F\x91\xBD\xEF\xBF\xBD");
}
