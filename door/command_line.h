#pragma once
// The door's command line as DOS hands it over: one text.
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
