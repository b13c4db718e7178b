#include "door/program_mode.h"

#include <charconv>
#include <string_view>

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
  if (ec == std::errc() && end == rest.data() + rest.size() && node >= 0) command.node = node;
  return command;
}

namespace {

constexpr const char* kUsage =
    "Usage: zarkane CONFIG [/FD] [/IRQ]    a call for one caller, as the BBS starts it\n"
    "       zarkane LOCAL                  a local call for the sysop\n"
    "       zarkane EDITOR                 the sysop's record editor\n"
    "       zarkane --help | --version\n"
    "\n"
    "CONFIG is the door's configuration file (such as DOOR.CFG): the drop file's\n"
    "path, the BBS's name and the sysop's first and last name, one per line.\n"
    "/FD: the caller's line is standard input and output (a Linux BBS, telnet).\n"
    "Without it, COM n of the drop file is a serial device (ZARK_COMn, else\n"
    "/dev/ttyS(n-1)); /nn or /%IRQ% gives its IRQ.\n"
    "Run it in the door's directory; failures are logged in ZARK.LOG and HXWERK.ERR.\n";

}  // namespace

std::string ProgramInformation(int argc, char** argv) {
  if (argc != 2) return "";
  std::string_view word(argv[1]);
  if (word == "--help" || word == "-h") return kUsage;
  if (word == "--version") return std::string("zarkane ") + kDoorVersion + "\n";
  return "";
}
