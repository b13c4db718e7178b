#pragma once
// Turns the bytes a terminal sends for a key into the key string the PC
// keyboard gives: one character for an ordinary key, NUL + scan code for an
// extended key (arrows, HOME, function keys, ALT + letter). Table-driven.
#include <cstddef>
#include <string>
#include <string_view>

struct DecodedKey {
  std::string key;         // the PC key; empty when the bytes stand for no PC key
  size_t consumed = 0;     // bytes used up (0 when more are needed)
  bool need_more = false;  // the bytes so far begin a longer sequence
};

// Decodes the first key in `bytes`. When `more_may_follow` is true a prefix
// of a longer sequence (an ESC alone, say) asks for more bytes; when false it
// is decided now (a lone ESC is the ESC key).
DecodedKey DecodeKey(std::string_view bytes, bool more_may_follow);

// The longest escape sequence the decoder waits for; longer ones are dropped.
constexpr size_t kMaxKeySequence = 16;
