/*
 * Runs tables of terminal byte strings through DecodeKey and compares the key, the number of bytes
 * used up and the request for more. Whole keys are decoded with more input allowed, so a row also
 * shows that a finished key does not ask to wait. Prefixes are decoded twice, first with more
 * input allowed and then without. Overlong and broken sequences must use up their bytes and give
 * no key.
 */
#include "kit/screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The braces choose the initializer-list constructor, so the NUL is kept as the first of two
// characters: Ext(0x48) is the bytes 00 48. A string built from a plain literal would end at the
// NUL.
std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

TEST(KeyDecoder, WholeKeys) {
  struct Case {
    std::string bytes;
    std::string key;
    // Counts input bytes, not characters of the key: F5 as ESC [ 1 5 ~ uses five bytes for a
    // two-character key, and a swallowed sequence uses bytes for an empty one.
    size_t consumed;
    const char* what;
  } cases[] = {
      {"a", "a", 1, "letter"},
      {"7", "7", 1, "digit"},
      {"\r", "\r", 1, "ENTER"},
      {"\n", "\r", 1, "a line feed is ENTER"},
      {"\x7f", "\b", 1, "DEL from the backspace key"},
      {"\b", "\b", 1, "BS"},
      {"\t", "\t", 1, "TAB"},
      {"\x03", "\x03", 1, "a control key is passed on"},
      {"\x1b[A", Ext(0x48), 3, "up"},
      {"\x1bOA", Ext(0x48), 3, "up, application mode"},
      {"\x1b[B", Ext(0x50), 3, "down"},
      {"\x1b[C", Ext(0x4D), 3, "right"},
      {"\x1b[D", Ext(0x4B), 3, "left"},
      {"\x1bOD", Ext(0x4B), 3, "left, application mode"},
      {"\x1b[H", Ext(0x47), 3, "home"},
      {"\x1bOH", Ext(0x47), 3, "home, application mode"},
      {"\x1b[1~", Ext(0x47), 4, "home, VT form"},
      {"\x1b[7~", Ext(0x47), 4, "home, rxvt form"},
      {"\x1b[F", Ext(0x4F), 3, "end"},
      {"\x1b[4~", Ext(0x4F), 4, "end, VT form"},
      {"\x1b[2~", Ext(0x52), 4, "insert"},
      {"\x1b[3~", Ext(0x53), 4, "delete"},
      {"\x1b[5~", Ext(0x49), 4, "PgUp"},
      {"\x1b[6~", Ext(0x51), 4, "PgDn"},
      {"\x1bOR", Ext(0x3D), 3, "F3"},
      {"\x1b[13~", Ext(0x3D), 5, "F3, VT form"},
      {"\x1b[[C", Ext(0x3D), 4, "F3, Linux console"},
      {"\x1bOS", Ext(0x3E), 3, "F4"},
      {"\x1b[15~", Ext(0x3F), 5, "F5"},
      {"\x1b[[E", Ext(0x3F), 4, "F5, Linux console"},
      {"\x1b[17~", Ext(0x40), 5, "F6"},
      {"\x1b[18~", Ext(0x41), 5, "F7"},
      {"\x1b[19~", Ext(0x42), 5, "F8"},
      {"\x1b[20~", Ext(0x43), 5, "F9"},
      {"\x1b[21~", Ext(0x44), 5, "F10"},
      {"\x1bx", Ext(0x2D), 2, "ALT-X, ESC prefix"},
      {"\x1bX", Ext(0x2D), 2, "ALT-X with shift"},
      {"\x1bn", Ext(0x31), 2, "ALT-N, ESC prefix"},
      {"\xf8", Ext(0x2D), 1, "ALT-X, 8-bit meta"},
      {"\x1b[1;5A", "", 6, "a modified key has no PC code: swallowed"},
      {"\x1b[200~", "", 6, "paste bracket: swallowed"},
      {"\x1b[I", "", 3, "focus report: swallowed"},
      {"\x1b[15~x", Ext(0x3F), 5, "only the first key"},
      {"\x1b\x1b[A", "\x1b", 1, "ESC then a sequence"},
      {"\x1b\r", "\x1b", 1, "ESC then ENTER"},
      {"\xc3\xa9", "\x82", 2, "UTF-8 e acute is CP437 130"},
      {"\xe2\x96\x91", "\xb0", 3, "UTF-8 light shade"},
      {"\xe2\x82\xac", "", 3, "UTF-8 euro: none in CP437"},
  };
  for (const Case& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, true);
    EXPECT_FALSE(d.need_more) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what;
    EXPECT_EQ(d.consumed, c.consumed) << c.what;
  }
}

TEST(KeyDecoder, PrefixesWaitOrAreDecidedWhenNothingMoreCame) {
  struct Case {
    std::string bytes;
    std::string key_when_decided;
    size_t consumed_when_decided;
    const char* what;
  } cases[] = {
      {"\x1b", "\x1b", 1, "a lone ESC is the ESC key"},
      {"\x1b[", "\x1b", 1, "ESC ["},
      {"\x1b[1", "\x1b", 1, "ESC [ 1"},
      {"\x1b[15", "\x1b", 1, "half an F5"},
      {"\x1bO", "\x1b", 1, "ESC O"},
      {"\x1b[[", "\x1b", 1, "half a console F-key"},
      {"\xee", Ext(0x31), 1, "0xEE alone is ALT-N in 8-bit meta form"},
      {"\xe2\x96", Ext(0x30), 1, "half a UTF-8 character: its lead is 8-bit meta ALT-B"},
  };
  for (const Case& c : cases) {
    DecodedKey waiting = DecodeKey(c.bytes, true);
    EXPECT_TRUE(waiting.need_more) << c.what;
    EXPECT_EQ(waiting.consumed, 0u) << c.what;
    // The first call used up nothing, so the same bytes can be offered again. Now only the first
    // byte is decided: of ESC [ 1 5 the ESC goes and the other three stay for later calls. In the
    // last row 0xE2 less 0x80 is 0x62, the letter b, hence ALT-B.
    DecodedKey decided = DecodeKey(c.bytes, false);
    EXPECT_FALSE(decided.need_more) << c.what;
    EXPECT_EQ(decided.key, c.key_when_decided) << c.what;
    EXPECT_EQ(decided.consumed, c.consumed_when_decided) << c.what;
  }
}

TEST(KeyDecoder, RunawayAndBrokenSequencesAreDropped) {
  // The string is 2 + 40 = 42 bytes with no final byte, past kMaxKeySequence, so the decoder has
  // to give up although more may follow.
  std::string runaway = "\x1b[" + std::string(40, '1');
  DecodedKey d = DecodeKey(runaway, true);
  EXPECT_FALSE(d.need_more);
  EXPECT_EQ(d.key, "");
  // The whole run goes at once; digits left behind would be decoded as typed 1s.
  EXPECT_EQ(d.consumed, runaway.size());
  // A control code breaks a sequence off; it is decoded on its own next.
  d = DecodeKey("\x1b[1\r", true);
  EXPECT_EQ(d.key, "");
  // The three bytes are ESC, [ and 1, so the CR is still in the input and ENTER is not lost.
  EXPECT_EQ(d.consumed, 3u);
  // Empty input uses up nothing, so a loop that erases `consumed` bytes must stop on an empty
  // buffer by itself.
  EXPECT_EQ(DecodeKey("", true).consumed, 0u);
}

}  // namespace
