/*
 * Turns the program's arguments into one text and decides from it whether the editor or the
 * monitor was asked for. Both tests work on the normalised line, so leading blanks and letter case
 * make no difference.
 */
#include "door/command_line.h"

#include <charconv>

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

std::optional<MonitorCommand> MonitorCommandLine(std::string_view line) {
  // Trailing blanks go here, unlike in the EDITOR test, so "MONITOR " still lists the nodes.
  std::string words = NormalisedCommandLine(line);
  while (!words.empty() && (words.back() == ' ' || words.back() == '\t')) words.pop_back();
  constexpr std::string_view kWord = "MONITOR";
  if (words.compare(0, kWord.size(), kWord) != 0) return std::nullopt;
  std::string_view rest = std::string_view(words).substr(kWord.size());
  if (rest.empty()) return MonitorCommand{};
  if (rest.front() != ' ' && rest.front() != '\t') return std::nullopt;  // MONITORS.CFG, say
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  MonitorCommand command{false, -1};
  int node = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), node);
  // The number must fill the rest: "MONITOR 3" gives node 3, while "3X", "-2" or a value too large
  // for int leaves -1.
  if (ec == std::errc() && end == rest.data() + rest.size() && node >= 0) command.node = node;
  return command;
}
