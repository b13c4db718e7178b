#include "kit/state/command_line.h"

#include <cctype>
#include <cstdlib>
#include <limits>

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

}  // namespace

bool ApplyLineWord(std::string_view word) {
  const std::string upper = UpperAscii(std::string(word));
  if (upper == "UTF8" || upper == "UTF-8") Call.CharsetChoice = 2;
  else if (upper == "CP437") Call.CharsetChoice = 1;
  else if (upper == "TELNET") Call.TelnetOnPty = 1;
  else return false;
  return true;
}

void ReadCommandLine(const std::string& typed) {
  const size_t first = typed.find_first_not_of(' ');
  const std::string line = first == std::string::npos ? std::string() : typed.substr(first);
  const std::string upper = UpperAscii(line);
  Call.CommandLine = upper;
  Call.IrqNumber = 0;
  Call.FossilMode = 0;
  // Whole words after the configuration file's: a path may hold "utf8".
  for (size_t at = line.find(' '); at != std::string::npos;) {
    size_t start = line.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    at = line.find(' ', start);
    ApplyLineWord(std::string_view(line).substr(start, at == std::string::npos ? std::string::npos : at - start));
  }
  if (upper.find_first_of("/*") != std::string::npos) {
    if (upper.find("%IRQ%") != std::string::npos) {
      const char* irq = std::getenv("IRQ");
      Call.IrqNumber = IrqFrom(irq ? LeadingNumber(irq) : 0);
    } else {
      // The two characters after the first "/"; without one, the line's first two.
      size_t slash = upper.find('/');
      size_t from = slash == std::string::npos ? 0 : slash + 1;
      Call.IrqNumber = IrqFrom(LeadingNumber(std::string_view(upper).substr(std::min(from, upper.size()), 2)));
    }
  }
  if (upper.find("/FD") != std::string::npos) Call.FossilMode = 1;
  // The configuration path keeps the case it was typed in: Linux paths are
  // case-sensitive above the door's directory.
  size_t blank = line.find(' ');
  Call.ConfigPath = blank == std::string::npos ? line : line.substr(0, blank + 1);
}
