#pragma once
// The sysop's console as the record editor sees it: plain lines out, whole
// typed lines in. Colours and screen clearing go out as ANSI sequences only
// when the output is a terminal; a terminal also shows the records' PC
// characters in UTF-8 (control bytes as their PC glyphs, never as commands),
// and typed UTF-8 comes back as PC characters.
#include <iosfwd>
#include <string>
#include <string_view>

struct EditorConsole {
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  bool terminal_out = false;
  bool terminal_in = false;
};

// Thrown when standard input ends: the editor stops cleanly.
struct ConsoleInputEnded {};

// Foreground colour 0 to 15 (the background is never set).
void ConsoleColour(EditorConsole& console, int colour);
void ConsoleClear(EditorConsole& console);
// Text without ending the line, and a whole line.
void ConsolePrint(EditorConsole& console, std::string_view text);
void ConsolePrintLine(EditorConsole& console, std::string_view text = "");
// Shows `prompt`, then reads one line (without its line end).
std::string ConsoleReadLine(EditorConsole& console, std::string_view prompt = "");
// Asks with `prompt` until the answer is a number; the answer's text.
std::string ConsoleReadNumber(EditorConsole& console, std::string_view prompt);
// Puts the terminal's colours back (at every way out).
void ConsoleFinish(EditorConsole& console);

// Typed UTF-8 as PC characters; what the PC set lacks becomes "?".
std::string Utf8ToCp437(std::string_view typed);
