/*
 * Translates between the PC character set and UTF-8 at the edge of the line. Output runs through a
 * small escape-sequence state machine and a glyph table; input goes first through the ENTER
 * filter, then through the decoder, and is then folded to plain letters. Encoder and decoder keep
 * their state between calls, so a sequence or character may arrive in pieces. Call.CallerUtf8 is
 * read on each call and decides whether any of this applies.
 */
#include "kit/output/caller_charset.h"

#include <array>

#include "kit/output/typed_letters.h"
#include "kit/screen/cp437.h"
#include "kit/state/call_state.h"

namespace {

constexpr uint8_t kEsc = 27;

// The UTF-8 form of each byte that stands for a glyph ("" for the controls).
const std::array<std::string, 256>& GlyphTable() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) {
      if (ScreenControlByte(static_cast<uint8_t>(b))) continue;
      // Printable ASCII stays empty too: to Encode, an empty entry means that the byte goes out as
      // it is.
      if (b >= 32 && b < 127) continue;
      AppendUtf8(t[b], Cp437ToUnicode(static_cast<uint8_t>(b)));
    }
    return t;
  }();
  return table;
}

}  // namespace

bool ScreenControlByte(uint8_t byte) {
  switch (byte) {
    case 0: case 7: case 8: case 9: case 10: case 12: case 13: case 27:
      return true;
    default:
      return false;
  }
}

void Utf8Encoder::Encode(std::string_view cp437, std::string& out) {
  const auto& glyphs = GlyphTable();
  for (char ch : cp437) {
    const auto b = static_cast<uint8_t>(ch);
    // For ESC [ 2 J and then 0xC4, "[" opens the sequence, "2" (0x32) stays in it, and "J" (0x4A)
    // ends it, so 0xC4 is encoded as a glyph.
    switch (state_) {
      case State::Escape:
        // ESC [ opens a control sequence; ESC and one byte is a short one.
        // Any other byte after ESC is text again (a glyph stays a glyph).
        if (b >= 0x20 && b <= 0x7E) {
          state_ = b == '[' ? State::Sequence : State::Text;
          out += ch;
          continue;
        }
        // A second ESC also comes this way and opens a new sequence below.
        state_ = State::Text;
        break;
      case State::Sequence:
        if (b >= 0x20 && b <= 0x7E) {
          // Parameters and intermediates, then the final byte (0x40-0x7E).
          if (b >= 0x40) state_ = State::Text;
          out += ch;
          continue;
        }
        state_ = State::Text;  // not a sequence after all: the byte is text
        break;
      case State::Text:
        break;
    }
    if (b == kEsc) {
      state_ = State::Escape;
      out += ch;
    } else if (glyphs[b].empty()) {
      out += ch;
    } else {
      out += glyphs[b];
    }
  }
}

int32_t Utf8Decoder::TakeCode(uint8_t byte) {
  constexpr int32_t kBroken = 0xFFFD;
  if (needed_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      code_ = (code_ << 6) | (byte & 0x3F);
      if (++seen_ < needed_) return -1;
      needed_ = 0;
      // Overlong forms and surrogates are not characters.
      const char32_t code = code_;
      if (code < 0x80 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kBroken;
      return static_cast<int32_t>(code);
    }
    needed_ = 0;  // broken off: the character is lost, this byte starts anew
    // With needed_ at 0 this call takes the lead-byte path, so it goes one level deep at most.
    return TakeCode(byte);
  }
  if (byte < 0x80) return byte;
  int extra = (byte & 0xE0) == 0xC0 ? 1 : (byte & 0xF0) == 0xE0 ? 2 : (byte & 0xF8) == 0xF0 ? 3 : 0;
  if (extra == 0) return kBroken;
  // The mask keeps the lead byte's own bits: 0xC3 has extra 1 and mask 0x1F, which leaves 3; 0xA9
  // then makes 3 << 6 | 0x29 = 0xE9.
  code_ = byte & (0x3F >> extra);
  needed_ = extra;
  seen_ = 0;
  return -1;
}

int Utf8Decoder::Take(uint8_t byte) {
  const int32_t code = TakeCode(byte);
  // Passes on the -1 of an incomplete character as well as ASCII.
  if (code < 0x80) return code;
  const int pc = UnicodeToCp437(static_cast<char32_t>(code));
  return pc >= 128 ? pc : '?';
}

CharsetPort::CharsetPort(std::unique_ptr<SerialPort> inner) : InputFilterPort(std::move(inner)) {}

int CharsetPort::Filter(uint8_t byte) {
  const int key = enter_.Take(byte);
  if (key < 0) return -1;
  return Call.CallerUtf8 ? decoder_.Take(static_cast<uint8_t>(key)) : key;
}

void CharsetPort::FilterInto(uint8_t byte, std::string& out) {
  if (!Call.CallerUtf8) {
    InputFilterPort::FilterInto(byte, out);
    return;
  }
  const int key = enter_.Take(byte);
  if (key < 0) return;
  const int32_t code = decoder_.TakeCode(static_cast<uint8_t>(key));
  if (code < 0) return;
  // Appends because one character may give two letters or none.
  if (code < 0x80) out += static_cast<char>(code);
  else out += FoldedLetter(static_cast<char32_t>(code));
}

void CharsetPort::EmptyReceiveBuffer() {
  inner_->EmptyReceiveBuffer();
  DropFiltered();
  // A half-received character goes with the discarded input; otherwise it could join the next byte
  // typed.
  decoder_ = Utf8Decoder{};
}

void CharsetPort::SendString(std::string_view bytes) {
  if (!Call.CallerUtf8) {
    inner_->SendString(bytes);
    return;
  }
  // Encode appends, so the last send's bytes must go first.
  out_.clear();
  encoder_.Encode(bytes, out_);
  inner_->SendString(out_);
}

void WrapPortInCallersCharset() {
  // Call this once per port: a second wrapper would encode a UTF-8 caller's output twice.
  std::unique_ptr<SerialPort> port = TakePort();
  if (port) InstallPort(std::make_unique<CharsetPort>(std::move(port)));
}

const char* CallerCharsetName() { return Call.CallerUtf8 ? "UTF-8" : "CP437"; }
