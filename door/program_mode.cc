#include "door/program_mode.h"

#include "platform/ascii_case.h"

#include <string_view>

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
