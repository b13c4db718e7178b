/*
 * Writes the exchanger's lines to the stream in the shared Console, each piece flushed at once.
 * OpenConsole or ResetConsole comes first and sets stream and ANSI mode. Text is escaped before it
 * reaches Emit; colour sequences go there directly, since escaping would display them instead of
 * applying them.
 */
#include "exchanger/console.h"

#include <unistd.h>

#include <iostream>
#include <string_view>

#include "platform/shown_text.h"

ExchangerConsole Console;

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::ostream& Out() { return Console.out != nullptr ? *Console.out : std::cout; }

void Emit(const std::string& bytes) {
  Out() << bytes;
  Out().flush();
}

// The leading 0 clears an earlier bright or blinking state. Foreground 28 is 16 + 8 + 4: blinking,
// bright, and PC red, which becomes 31.
std::string ColourSequence(int foreground, int background) {
  std::string s = "\x1b[0";
  if (foreground & 8) s += ";1";
  if (foreground & 16) s += ";5";
  s += ";3" + std::to_string(kAnsiOfPc[foreground & 7]);
  s += ";4" + std::to_string(kAnsiOfPc[background & 7]) + "m";
  return s;
}

}  // namespace

void OpenConsole() { ResetConsole(nullptr, isatty(STDOUT_FILENO) == 1); }

void ResetConsole(std::ostream* out, bool ansi) {
  Console = ExchangerConsole{};
  Console.out = out;
  Console.ansi = ansi;
}

void SetColour(int foreground, int background) {
  Console.foreground = foreground;
  Console.background = background;
  if (Console.ansi) Emit(ColourSequence(foreground, background));
}

void ClearConsole() {
  if (Console.ansi) Emit(ColourSequence(Console.foreground, Console.background) + "\x1b[2J\x1b[H");
}

void ConsoleLine(const std::string& text) { Emit(ShownText(text) + "\n"); }

// Text that ends in LF gives an empty last line, and empty text gives one empty line.
void ConsoleLines(const std::string& text) {
  std::string shown;
  shown.reserve(text.size() + 1);
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    AppendShownText(shown, std::string_view(text).substr(
                               start, end == std::string::npos ? std::string::npos : end - start));
    shown += '\n';
    if (end == std::string::npos) break;
    start = end + 1;
  }
  Emit(shown);
}
