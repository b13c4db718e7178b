/*
 * Line-based console input and output over the two streams of an EditorConsole, translating
 * between code page 437 and UTF-8 only on a side that is a terminal. Redirected text passes as raw
 * bytes, apart from a carriage return dropped at the end of an input line. The number prompt is
 * built on the line reader, which shows its prompt through ConsolePrint, and the end of input
 * leaves both as a ConsoleInputEnded exception.
 */
#include "door/editor_console.h"

#include <istream>
#include <ostream>

#include "door/console_number.h"
#include "kit/screen/cp437.h"

namespace {

// SGR foreground by PC colour: PC numbers blue before red, ANSI the other way.
constexpr const char* kForeground[16] = {
    "\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m", "\x1b[0;35m",
    "\x1b[0;33m", "\x1b[0;37m", "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m", "\x1b[1;36m",
    "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m",
};

std::string Shown(const EditorConsole& console, std::string_view text) {
  return console.terminal_out ? Cp437ToUtf8(text) : std::string(text);
}

// Length of the UTF-8 sequence a lead byte starts (0: not a lead byte).
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, and F5 upwards lies beyond U+10FFFF, so neither
  // counts as a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

void ConsoleColour(EditorConsole& console, int colour) {
  if (!console.terminal_out || colour < 0 || colour > 15) return;
  *console.out << kForeground[colour];
}

void ConsoleClear(EditorConsole& console) {
  if (console.terminal_out) *console.out << "\x1b[2J\x1b[H";
}

void ConsolePrint(EditorConsole& console, std::string_view text) {
  *console.out << Shown(console, text);
  // A prompt has no line end to push it out, so it is flushed before the program waits for input.
  console.out->flush();
}

void ConsolePrintLine(EditorConsole& console, std::string_view text) {
  *console.out << Shown(console, text) << '\n';
}

std::string ConsoleReadLine(EditorConsole& console, std::string_view prompt) {
  ConsolePrint(console, prompt);
  std::string line;
  // A last line without a line end is still returned; the exception comes on the next call, when
  // nothing is left to read.
  if (!std::getline(*console.in, line) && line.empty()) throw ConsoleInputEnded{};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return console.terminal_in ? Utf8ToCp437(line) : line;
}

std::string ConsoleReadNumber(EditorConsole& console, std::string_view prompt) {
  for (;;) {
    std::string answer = ConsoleReadLine(console, prompt);
    if (WholeNumber(answer)) return answer;
  }
}

void ConsoleFinish(EditorConsole& console) {
  if (console.terminal_out) *console.out << "\x1b[0m";
  console.out->flush();
}

std::string Utf8ToCp437(std::string_view typed) {
  std::string out;
  for (std::size_t i = 0; i < typed.size();) {
    const auto lead = static_cast<unsigned char>(typed[i]);
    const int length = SequenceLength(lead);
    if (length == 1) {
      out += typed[i++];
      continue;
    }
    bool whole = length > 0 && i + static_cast<std::size_t>(length) <= typed.size();
    // The lead byte gives the top bits and each following byte six more: C3 A9 starts as 3, then
    // (3 << 6) | 0x29 gives E9, the code of é.
    char32_t code = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (int k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(typed[i + static_cast<std::size_t>(k)]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!whole) {
      out += '?';
      // Only one byte is skipped, so decoding resumes at the next one; a three-byte sequence cut
      // after two bytes gives two question marks.
      ++i;
      continue;
    }
    const int byte = UnicodeToCp437(code);
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += static_cast<std::size_t>(length);
  }
  return out;
}
