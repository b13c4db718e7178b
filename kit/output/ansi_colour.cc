
#include "kit/output/ansi_colour.h"

#include "dropfiles/caller_record.h"
#include "kit/screen/attribute.h"

namespace {

// The lead of foreground 0-15: intensity, then the ANSI number of its colour.
std::string Lead(int fg) {
  if (fg < 0 || fg > 15) fg = 15;  // anything else takes the bright white lead
  return std::string("\x1b[") + (fg >= 8 ? '1' : '0') + ";3" +
         static_cast<char>('0' + kPcToAnsiColour[fg & 7]) + ";";
}

// The trail of background 0-7; anything else is black.
std::string Trail(int bg) {
  if (bg < 0 || bg > 7) bg = 0;
  return std::string("4") + static_cast<char>('0' + kPcToAnsiColour[bg]) + "m";
}

}  // namespace

std::string AnsiColour(int fg, int bg) {
  if (Caller.ColourAllowed == 0) return Lead(15) + Trail(0);
  return Lead(fg) + Trail(bg);
}

std::string ApplyBlink(std::string piece) {
  if (piece.size() < 10) return piece;
  if (piece[2] == '0') {
    piece[2] = '5';
    return piece;
  }
  piece.insert(0, piece.substr(0, 10));
  piece[12] = '5';
  return piece;
}

std::string ColourSequence(int fg, int bg, bool blink) {
  std::string sequence = AnsiColour(fg, bg);
  return blink ? ApplyBlink(std::move(sequence)) : sequence;
}
