#include "door/command_line.h"

#include "platform/ascii_case.h"

std::string CommandLineText(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

std::string NormalisedCommandLine(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  return UpperAscii(line.substr(start));
}

bool IsEditorCommandLine(std::string_view line) { return NormalisedCommandLine(line) == "EDITOR"; }
