// The door program: "EDITOR" runs the sysop's record editor, "MONITOR" the
// sysop's console for the running nodes, anything else a call for one caller.
#include <unistd.h>

#include <cstdio>

#include "door/door_entry.h"
#include "door/monitor_client.h"
#include "door/program_mode.h"
#include "door/record_editor.h"
#include "kit/output/report_error.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv) {
  GuardStandardDescriptors();
  // Asked from a shell, never by a BBS: the answer goes to standard output.
  const std::string information = ProgramInformation(argc, argv);
  if (!information.empty()) {
    std::fputs(information.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // A sysop trying the program at a shell, not a BBS starting a call.
  if (isatty(STDIN_FILENO) && AsksForUsage(argc, argv)) {
    std::fputs(UsageText().c_str(), stderr);
    return 2;
  }
  const std::string line = CommandLineText(argc, argv);
  if (IsEditorCommandLine(line)) return RunRecordEditorOnConsole();
  if (auto monitor = MonitorCommandLine(line)) return monitor->list ? ListMonitoredNodes() : WatchNode(monitor->node);
  return RunTrapped([&] { RunDoorCall(line); });
}
