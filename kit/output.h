#pragma once
// Positioned, coloured output on both screens, with colour markup.
#include <string>
#include <string_view>

// ShowText(text, fg, bg, blink, beep, row, column, lineEnd, centre, caseMode, markup)
void ShowText(std::string_view text, int fg, int bg, int blink, int beep, int row, int column,
              int lineEnd, int centre, int caseMode, int markup);
void NewLines(int count);
void ClearScreen(int background);
void ClearToEol(int row, int column, int background);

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
