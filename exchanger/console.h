#pragma once
// The exchanger's console: lines in PC text colours, sent as ANSI colour
// sequences when the output is a terminal and as plain text otherwise.
#include <ostream>
#include <string>

struct ExchangerConsole {
  std::ostream* out = nullptr;  // null: std::cout
  bool ansi = false;
  int foreground = 7;
  int background = 0;
};

extern ExchangerConsole Console;

// Points the console at standard output and turns ANSI on for a terminal.
void OpenConsole();
// Back to the start values (tests).
void ResetConsole(std::ostream* out, bool ansi);

// PC colour 0-15, plus 16 for blinking; background 0-7.
void SetColour(int foreground, int background = 0);
void ClearConsole();
// Writes `text` and the line end in one piece. Names in it come from other
// systems and from the disk: control bytes are shown escaped (ShownText).
void ConsoleLine(const std::string& text);
// Several lines (separated by LF) in one write, each shown as ConsoleLine would.
void ConsoleLines(const std::string& text);
