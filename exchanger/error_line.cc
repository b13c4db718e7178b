#include "exchanger/error_line.h"

namespace {

struct ExchangerText {
  int number;
  const char* text;
};

// Where the exchanger's file layer words an error differently from the door's table.
constexpr ExchangerText kExchangerTexts[] = {
    {err::kInputPastEnd, "Input past end of file"},
};

// The detail a DoorError was raised with: what follows its standard prefix.
std::string DetailOf(const DoorError& e) {
  const std::string prefix = std::string(ErrorText(e.number())) + " (error " + std::to_string(e.number()) +
                             " at line " + std::to_string(e.line()) + ")";
  const std::string what = e.what();
  if (what.rfind(prefix, 0) != 0) return what;
  std::string rest = what.substr(prefix.size());
  if (rest.rfind(": ", 0) == 0) rest.erase(0, 2);
  return rest;
}

}  // namespace

std::string ExchangerErrorText(int number) {
  for (const auto& t : kExchangerTexts)
    if (t.number == number) return t.text;
  return ErrorText(number);
}

std::string ErrorLine(const DoorError& e) {
  std::string line = ExchangerErrorText(e.number()) + " (error " + std::to_string(e.number()) + ")";
  const std::string detail = DetailOf(e);
  if (!detail.empty()) line += ": " + detail;
  return line;
}

void RaiseArchiveError(const ZipError& e, const std::string& detail) {
  RaiseError(e.error_number(), 0, detail.empty() ? e.what() : std::string(e.what()) + "; " + detail);
}
