#include "kit/screen/key_decoder.h"

#include <cstdint>

#include "kit/screen/cp437.h"

namespace {

constexpr char kEsc = 27;

// Escape sequences (after the ESC) of the common terminal types, with the
// PC scan code of the key.
struct SequenceKey {
  std::string_view sequence;
  uint8_t scan;
};
constexpr SequenceKey kSequences[] = {
    {"[A", 0x48},   {"OA", 0x48},   {"[B", 0x50},   {"OB", 0x50},   // up, down
    {"[C", 0x4D},   {"OC", 0x4D},   {"[D", 0x4B},   {"OD", 0x4B},   // right, left
    {"[H", 0x47},   {"OH", 0x47},   {"[1~", 0x47},  {"[7~", 0x47},  // home
    {"[F", 0x4F},   {"OF", 0x4F},   {"[4~", 0x4F},  {"[8~", 0x4F},  // end
    {"[2~", 0x52},  {"[3~", 0x53},  {"[5~", 0x49},  {"[6~", 0x51},  // ins del pgup pgdn
    {"OP", 0x3B},   {"OQ", 0x3C},   {"OR", 0x3D},   {"OS", 0x3E},   // F1-F4
    {"[11~", 0x3B}, {"[12~", 0x3C}, {"[13~", 0x3D}, {"[14~", 0x3E},
    {"[[A", 0x3B},  {"[[B", 0x3C},  {"[[C", 0x3D},  {"[[D", 0x3E},  {"[[E", 0x3F},
    {"[15~", 0x3F}, {"[17~", 0x40}, {"[18~", 0x41}, {"[19~", 0x42},  // F5-F8
    {"[20~", 0x43}, {"[21~", 0x44}, {"[23~", 0x85}, {"[24~", 0x86},  // F9-F12
};

// ALT + a key: the PC scan codes of the letters, digits, '-' and '='.
struct AltKey {
  char key;
  uint8_t scan;
};
constexpr AltKey kAltKeys[] = {
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15}, {'u', 0x16},
    {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21},
    {'g', 0x22}, {'h', 0x23}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {'z', 0x2C}, {'x', 0x2D},
    {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30}, {'n', 0x31}, {'m', 0x32}, {'1', 0x78}, {'2', 0x79},
    {'3', 0x7A}, {'4', 0x7B}, {'5', 0x7C}, {'6', 0x7D}, {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80},
    {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
};

// Plain bytes that the PC keyboard gives differently.
struct ByteKey {
  uint8_t byte;
  char key;
};
constexpr ByteKey kByteKeys[] = {
    {'\n', '\r'},  // a terminal's line feed is ENTER
    {127, '\b'},   // DEL from the backspace key
};

std::string Extended(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

DecodedKey Key(std::string key, size_t consumed) { return DecodedKey{std::move(key), consumed, false}; }

DecodedKey NeedMore() { return DecodedKey{"", 0, true}; }

std::string AltKeyFor(uint8_t c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  for (const AltKey& k : kAltKeys)
    if (k.key == static_cast<char>(c)) return Extended(k.scan);
  return "";
}

std::string SequenceKeyFor(std::string_view sequence) {
  for (const SequenceKey& k : kSequences)
    if (k.sequence == sequence) return Extended(k.scan);
  return "";
}

// The length of the control sequence at the start of `after` (the bytes
// following ESC, starting with '[' or 'O'), or 0 when it is not complete.
size_t SequenceLength(std::string_view after) {
  if (after[0] == 'O') return after.size() >= 2 ? 2 : 0;
  // '[' then parameters and intermediates, then a final byte; the Linux
  // console's function keys are "[[" plus one letter.
  if (after.size() >= 2 && after[1] == '[') return after.size() >= 3 ? 3 : 0;
  for (size_t i = 1; i < after.size(); ++i) {
    auto b = static_cast<uint8_t>(after[i]);
    if (b >= 0x40 && b <= 0x7E) return i + 1;
    if (b < 0x20 || b > 0x3F) return i;  // broken off: the sequence ends before it
  }
  return 0;
}

DecodedKey DecodeEscape(std::string_view bytes, bool more_may_follow) {
  if (bytes.size() == 1) return more_may_follow ? NeedMore() : Key("\x1b", 1);
  auto next = static_cast<uint8_t>(bytes[1]);
  if (next == '[' || next == 'O') {
    std::string_view after = bytes.substr(1);
    size_t length = SequenceLength(after);
    if (length == 0) {
      if (after.size() >= kMaxKeySequence) return Key("", bytes.size());  // runaway: dropped
      return more_may_follow ? NeedMore() : Key("\x1b", 1);
    }
    // Unknown sequences (modified keys, focus reports) are swallowed whole
    // rather than typed as letters.
    return Key(SequenceKeyFor(after.substr(0, length)), 1 + length);
  }
  if (next >= 0x20 && next <= 0x7E) return Key(AltKeyFor(next), 2);  // ESC-prefix meta
  return Key("\x1b", 1);
}

// The length of a UTF-8 sequence from its lead byte, or 0 when it is none.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

DecodedKey DecodeHighByte(std::string_view bytes, bool more_may_follow) {
  auto lead = static_cast<uint8_t>(bytes[0]);
  size_t length = Utf8Length(lead);
  if (length > 0) {
    size_t have = 1;
    while (have < length && have < bytes.size() && (static_cast<uint8_t>(bytes[have]) & 0xC0) == 0x80)
      ++have;
    if (have == length) {
      char32_t code = lead & (0x7F >> length);
      for (size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<uint8_t>(bytes[i]) & 0x3F);
      int pc = UnicodeToCp437(code);
      return Key(pc > 0 ? std::string(1, static_cast<char>(pc)) : "", length);
    }
    if (have == bytes.size() && more_may_follow) return NeedMore();
  }
  // Not UTF-8: the 8-bit meta form, ALT + the key with the top bit cleared.
  return Key(AltKeyFor(lead & 0x7F), 1);
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes, bool more_may_follow) {
  if (bytes.empty()) return DecodedKey{};
  auto b = static_cast<uint8_t>(bytes[0]);
  if (b == kEsc) return DecodeEscape(bytes, more_may_follow);
  if (b >= 0x80) return DecodeHighByte(bytes, more_may_follow);
  for (const ByteKey& k : kByteKeys)
    if (k.byte == b) return Key(std::string(1, k.key), 1);
  return Key(std::string(1, static_cast<char>(b)), 1);
}
