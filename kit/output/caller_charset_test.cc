/*
 * Tests the encoder, the decoder and the letter folding each on their own, then the whole port
 * over a RecordingPort that supplies typed bytes and keeps what was sent. Most checks are tables
 * of named cases, and the name is printed when one fails. The port test switches the global
 * Call.CallerUtf8 while one port stays in use, so it resets the call state at both ends.
 */
#include "kit/output/caller_charset.h"
#include "kit/output/typed_letters.h"

#include <gtest/gtest.h>

#include "kit/screen/cp437.h"
#include "kit/state/call_state.h"
#include "testsupport/recording_port.h"

namespace {

// Uses a new encoder for each string, so no case inherits an escape state from the one before.
std::string Encoded(const std::string& cp437) {
  Utf8Encoder encoder;
  std::string out;
  encoder.Encode(cp437, out);
  return out;
}

// Literals such as "\x1b" "c" are split because a hex escape swallows every hex digit that
// follows, and "c" is one.
TEST(Utf8Encoder, GlyphsInUtf8ControlsAndSequencesAsTheyAre) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"ASCII", "Hello, 80 columns!", "Hello, 80 columns!"},
      {"frame", "\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
      {"blocks", "\xdb\xdc\xdf\xb0", "\xe2\x96\x88\xe2\x96\x84\xe2\x96\x80\xe2\x96\x91"},
      {"controls", "\r\n\a\b\t\f" + std::string(1, '\0'), "\r\n\a\b\t\f" + std::string(1, '\0')},
      {"glyphs below 32", "\x01\x18\x19\x1a\x1b[0m\x10", "\xe2\x98\xba\xe2\x86\x91\xe2\x86\x93\xe2\x86\x92\x1b[0m\xe2\x96\xba"},
      {"colour sequence", "\x1b[1;33;44m\xdb", "\x1b[1;33;44m\xe2\x96\x88"},
      {"cursor position request", "\x1b[6n", "\x1b[6n"},
      {"short escape", "\x1b" "c\xb3", "\x1b" "c\xe2\x94\x82"},
      // A glyph right after a lone ESC is no part of a sequence: still UTF-8.
      {"glyph after a lone escape", "\x1b\xdb", "\x1b\xe2\x96\x88"},
      {"255 is a blank", "\xff", "\xc2\xa0"},
      {"house", "\x7f", "\xe2\x8c\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(Encoded(c.in), c.out) << c.what;
}

TEST(Utf8Encoder, ASequenceSplitAcrossSendsStaysWhole) {
  Utf8Encoder encoder;
  std::string out;
  // "ESC [ 1 ;" then "3 3 m" then a glyph: the digits are never glyphs anyway,
  // but an "A" ending a sequence must not start text in the wrong state.
  for (std::string piece : {"\x1b", "[1;", "33m\xc4", "\x1b[", "2", "J\xc4"}) encoder.Encode(piece, out);
  // The pieces break off once right after ESC and later inside a sequence. "J" alone must still
  // end the second sequence, or the 0xC4 behind it would go out as a raw byte.
  EXPECT_EQ(out, "\x1b[1;33m\xe2\x94\x80\x1b[2J\xe2\x94\x80");
}

TEST(Utf8Decoder, TypedUtf8BecomesThePcByteOrAQuestionMark) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"ASCII", "abc\r", "abc\r"},
      {"e acute", "\xc3\xa9", "\x82"},
      {"pound sign", "\xc2\xa3", "\x9c"},
      {"box line", "\xe2\x94\x80", "\xc4"},
      {"no PC glyph (euro)", "\xe2\x82\xac", "?"},
      {"emoji", "\xf0\x9f\x9b\xb8", "?"},
      {"a control's glyph is not a control", "\xe2\x98\xba", "?"},
      {"overlong slash", "\xc0\xaf", "?"},
      {"stray continuation", "a\x80" "b", "a?b"},
      {"broken off by ASCII", "\xe2\x94" "x", "x"},
      {"broken off by a new character", "\xe2\xc3\xa9", "\x82"},
  };
  for (const auto& c : cases) {
    Utf8Decoder decoder;
    std::string out;
    for (char ch : c.in) {
      int pc = decoder.Take(static_cast<uint8_t>(ch));
      // A -1 adds nothing. The overlong C0 AF works out to 0x2F, which is below 0x80 and so
      // becomes U+FFFD and then "?". E2 94 followed by "x" loses the unfinished character without
      // a mark, and only "x" is left.
      if (pc >= 0) out += static_cast<char>(pc);
    }
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST(Utf8Decoder, EveryPcGlyphComesBackAsItsByte) {
  // Starts at 128 because the glyphs of codes below 32 decode to "?" and cannot make the round
  // trip.
  for (int b = 128; b < 256; ++b) {
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(static_cast<uint8_t>(b)));
    Utf8Decoder decoder;
    int pc = -1;
    // Keeps the answer to the last byte; the bytes before it give -1 while the character is
    // incomplete.
    for (char ch : utf8) pc = decoder.Take(static_cast<uint8_t>(ch));
    EXPECT_EQ(pc, b);
  }
}

// Plain "A" gives an empty string here: FilterInto adds codes below 0x80 itself and asks for a
// folded letter only above that.
TEST(FoldedLetter, LettersBecomeTheirBaseLettersInTheirCase) {
  struct Case {
    char32_t code;
    const char* letters;
  } cases[] = {
      {U'\u00E9', "e"}, {U'\u00C9', "E"},  {U'\u00F1', "n"},    {U'\u00D1', "N"},
      {U'\u00DC', "U"}, {U'\u00DF', "ss"}, {U'\u00C6', "AE"},   {U'\u0153', "oe"},
      {U'\u0141', "L"}, {U'\u0161', "s"},  {U'\u0192', "f"},    {U'\u00FF', "y"},
      {U'\u00FE', ""},  {U'\u00D7', ""},   {U'\u03B1', ""},     {U'\u20AC', ""},
      {U'A', ""},       {U'\u0000', ""},   {U'\U0001F6F8', ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FoldedLetter(c.code), c.letters) << static_cast<uint32_t>(c.code);
}

TEST(CharsetPort, FollowsTheCallersCharacterSet) {
  ResetCallState();
  auto owned = std::make_unique<RecordingPort>();
  // The port owns the object from the next line on, so this pointer is good only as long as the
  // port lives.
  RecordingPort* inner = owned.get();
  CharsetPort port(std::move(owned));
  port.SendString("\xc4");
  EXPECT_EQ(inner->TakeSent(), "\xc4");
  inner->Feed("\xc3\xa9");
  EXPECT_EQ(port.ReadChar(), 0xc3);  // CP437 caller: bytes as they come
  EXPECT_EQ(port.ReadChar(), 0xa9);

  Call.CallerUtf8 = 1;
  port.SendString("\xc4");
  EXPECT_EQ(inner->TakeSent(), "\xe2\x94\x80");
  inner->Feed("\xc3");
  EXPECT_EQ(port.ReadChar(), 0);  // half a character: nothing yet
  inner->Feed("\xa9Q");
  // 0xA9 completes the character whose first byte was read earlier, so two characters are waiting.
  EXPECT_EQ(port.CharsWaiting(), 2);
  EXPECT_EQ(port.ReadChar(), 'e');  // a letter comes as its base letter
  EXPECT_EQ(port.ReadChar(), 'Q');
  // The case typed stays; two letters for one; nothing for what has no base.
  inner->Feed("\xc3\x91\xc3\x9f\xc5\x92\xe2\x94\x80\xe2\x82\xac\xf0\x9f\x9b\xb8\xc3\xbe!");
  std::string typed;
  while (port.CharsWaiting() > 0) typed += static_cast<char>(port.ReadChar());
  // The box line, the euro sign, the emoji and the thorn leave nothing behind.
  EXPECT_EQ(typed, "NssOE!");
  EXPECT_STREQ(CallerCharsetName(), "UTF-8");
  // Every ENTER is one CR, in either character set.
  for (int16_t utf8 : {1, 0}) {
    // Both turns use the same port. The input ends in "e", so no half-finished ENTER carries over
    // into the second turn.
    Call.CallerUtf8 = utf8;
    inner->Feed("a\r\nb\nc\r" + std::string(1, '\0') + "d\r\re");
    std::string got;
    // A ReadChar of 0 also ends the loop, so it cannot spin on input that yields no character.
    for (int c; port.CharsWaiting() > 0 && (c = port.ReadChar()) != 0;) got += static_cast<char>(c);
    // CR LF, a lone LF and CR NUL each become one CR, while two CRs in a row stay two.
    EXPECT_EQ(got, "a\rb\rc\rd\r\re") << utf8;
  }
  ResetCallState();
  EXPECT_STREQ(CallerCharsetName(), "CP437");
}

}  // namespace
