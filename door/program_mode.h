#pragma once
// What the program is started as: the record editor, a call, or an
// answer to --help or --version. The call's own arguments are read by the
// kit (kit/state/call_arguments.h).
#include <optional>
#include <string>
#include <string_view>

// The words after the program name, joined with one blank each.
std::string CommandLineText(int argc, char** argv);

// Leading blanks removed and the letters a to z upper-cased; trailing blanks stay.
std::string NormalisedCommandLine(std::string_view line);

// True when the normalised line is exactly "EDITOR": the sysop's record editor.
bool IsEditorCommandLine(std::string_view line);

// "MONITOR" alone lists the running nodes; "MONITOR" and a node number
// watches that node. node is -1 when the word after MONITOR is no number.
struct MonitorCommand {
  bool list = true;
  int node = 0;
};
std::optional<MonitorCommand> MonitorCommandLine(std::string_view line);

// The door's version, as the status line, the farewell and --version show it.
inline constexpr const char* kDoorVersion = "6.0.0";

// "--help" or "--version" alone on the command line: what to print and exit
// 0 with, or "" for any other line (a call or the editor).
std::string ProgramInformation(int argc, char** argv);

// Typed at a shell: nothing, "help", "?" or an option the door does not
// know. With standard input a terminal the program prints the usage to
// standard error and exits 2, writing nothing.
bool AsksForUsage(int argc, char** argv);
std::string UsageText();
