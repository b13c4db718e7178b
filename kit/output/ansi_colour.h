#pragma once
// The caller's colour sequences: PC colour pairs as ANSI attribute changes.
#include <string>
#include <string_view>

// The 10-character colour sequence (lead + trail) for a colour pair.
std::string AnsiColour(int fg, int bg);

// Makes a coloured piece (a colour sequence at its front) blink: a normal
// intensity lead gets "5" in place of its "0"; a bold lead is doubled and the
// copy gets "5" in place of its "1", so bold and blink both hold.
std::string ApplyBlink(std::string piece);

// AnsiColour(fg, bg), made to blink when `blink` is set.
std::string ColourSequence(int fg, int bg, bool blink);

// The attribute reset that ends every ANSI piece.
inline constexpr std::string_view kAnsiReset = "\x1b[0m";
