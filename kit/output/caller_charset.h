#pragma once
// The caller's character set. The door draws in the PC character set (code
// page 437), one byte a glyph, and so counts columns in glyphs everywhere; a
// caller whose terminal is UTF-8 gets each glyph in its UTF-8 form at the
// edge of the line instead, and what the caller types in UTF-8 comes back as
// the PC character (or "?" where it has none) before any answer sees it.
// A UTF-8 caller's letters are folded to their plain base letters (see
// typed_letters.h) and what has none is dropped, so answers hold ASCII; a
// CP437 caller's bytes pass unchanged (GetInput folds its PC letters).
// The local screen is not touched.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/line/enter_key.h"
#include "kit/line/port_wrapper.h"

// Output to a UTF-8 terminal: every byte that stands for a glyph (128-255,
// 127 and the glyph codes below 32) in UTF-8; the control bytes a screen
// uses (NUL, BEL, BS, TAB, LF, FF, CR, ESC) and escape sequences unchanged.
// Keeps its place inside an escape sequence from one piece to the next.
class Utf8Encoder {
 public:
  void Encode(std::string_view cp437, std::string& out);

 private:
  enum class State { Text, Escape, Sequence };
  State state_ = State::Text;
};

// Input from a UTF-8 terminal, one byte at a time: the PC byte a complete
// character stands for, "?" for one the PC set lacks (and for the glyphs of
// control codes, which are typed as characters, not as controls), or -1
// while a character is incomplete. ASCII passes unchanged.
class Utf8Decoder {
 public:
  int Take(uint8_t byte);
  // The same byte by byte, giving the character's code point (U+FFFD for a
  // broken or overlong form), or -1 while it is incomplete.
  int32_t TakeCode(uint8_t byte);

 private:
  char32_t code_ = 0;
  int needed_ = 0;
  int seen_ = 0;
};

// Whether a byte is a control the screens send as such (not as a glyph).
bool ScreenControlByte(uint8_t byte);

// A caller's line in the caller's character set: with Call.CallerUtf8 set
// output is encoded and input decoded; otherwise bytes pass as they are.
// Either way every form of the ENTER key comes in as one CR.
class CharsetPort : public InputFilterPort {
 public:
  explicit CharsetPort(std::unique_ptr<SerialPort> inner);

  void EmptyReceiveBuffer() override;
  void SendString(std::string_view bytes) override;

 private:
  int Filter(uint8_t byte) override;
  void FilterInto(uint8_t byte, std::string& out) override;

  Utf8Encoder encoder_;
  Utf8Decoder decoder_;
  EnterKeys enter_;
  std::string out_;
};

// Puts the installed port (if any) behind a CharsetPort.
void WrapPortInCallersCharset();

// "UTF-8" or "CP437", as the status line shows it.
const char* CallerCharsetName();
