#include "kit/state/call_arguments.h"

#include <cctype>
#include <cstdlib>
#include <limits>
#include <vector>

#include "kit/state/call_state.h"
#include "platform/ascii_case.h"

long LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value > (std::numeric_limits<long>::max() - 9) / 10) break;  // absurdly long: keep what fits
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

namespace {

int16_t IrqFrom(long value) {
  // Any line a UART can have; anything else means "the port's standard line".
  return value >= 0 && value <= 255 ? static_cast<int16_t>(value) : 0;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t start = line.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    pos = end;
  }
  return words;
}

}  // namespace

bool ApplyLineWord(std::string_view word) {
  const std::string upper = UpperAscii(std::string(word));
  if (upper == "UTF8" || upper == "UTF-8") Call.CharsetChoice = 2;
  else if (upper == "CP437") Call.CharsetChoice = 1;
  else if (upper == "TELNET") Call.TelnetServer = 1;
  else return false;
  return true;
}

bool HasWord(std::string_view line, std::string_view word) {
  for (std::string_view w : Words(line))
    if (UpperAscii(w) == UpperAscii(word)) return true;
  return false;
}

void ReadCallArguments(const std::string& typed) {
  const size_t first = typed.find_first_not_of(' ');
  const std::string line = first == std::string::npos ? std::string() : typed.substr(first);
  const std::string upper = UpperAscii(line);
  Call.CommandLine = upper;
  Call.IrqNumber = 0;
  Call.FossilMode = 0;
  // Whole words after the configuration file's: a path may hold "utf8".
  std::vector<std::string_view> typed_words = Words(line);
  for (size_t i = 1; i < typed_words.size(); ++i) ApplyLineWord(typed_words[i]);
  // The words after the configuration path: a Linux path is full of "/".
  std::vector<std::string_view> words = Words(upper);
  std::string_view options =
      words.size() > 1 ? std::string_view(upper).substr(words[1].data() - upper.data()) : std::string_view();
  if (options.find_first_of("/*") != std::string_view::npos) {
    if (options.find("%IRQ%") != std::string_view::npos) {
      const char* irq = std::getenv("IRQ");
      Call.IrqNumber = IrqFrom(irq ? LeadingNumber(irq) : 0);
    } else {
      // The two characters after the first "/"; without one, the line's first two.
      size_t slash = options.find('/');
      std::string_view from = slash == std::string_view::npos ? std::string_view(upper) : options.substr(slash + 1);
      Call.IrqNumber = IrqFrom(LeadingNumber(from.substr(0, 2)));
    }
  }
  if (HasWord(upper, "/FD")) Call.FossilMode = 1;
  // The configuration path keeps the case it was typed in: Linux paths are
  // case-sensitive above the door's directory.
  size_t blank = line.find(' ');
  Call.ConfigPath = blank == std::string::npos ? line : line.substr(0, blank + 1);
}

bool LocalCommandLine() { return HasWord(Call.CommandLine, "LOCAL"); }
