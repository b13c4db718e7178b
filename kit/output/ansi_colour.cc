
#include "kit/output/ansi_colour.h"

#include "dropfiles/caller_record.h"

namespace {

// Leads by foreground 0-15; anything else takes the bright white lead.
constexpr const char* kLeads[16] = {
    "\x1b[0;30;", "\x1b[0;34;", "\x1b[0;32;", "\x1b[0;36;", "\x1b[0;31;", "\x1b[0;35;",
    "\x1b[0;33;", "\x1b[0;37;", "\x1b[1;30;", "\x1b[1;34;", "\x1b[1;32;", "\x1b[1;36;",
    "\x1b[1;31;", "\x1b[1;35;", "\x1b[1;33;", "\x1b[1;37;",
};

// Trails by background 0-7; anything else is black.
constexpr const char* kTrails[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};

}  // namespace

std::string AnsiColour(int fg, int bg) {
  if (Caller.ColourAllowed == 0) return std::string(kLeads[15]) + kTrails[0];
  const char* lead = (fg >= 0 && fg <= 15) ? kLeads[fg] : kLeads[15];
  const char* trail = (bg >= 0 && bg <= 7) ? kTrails[bg] : kTrails[0];
  return std::string(lead) + trail;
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
