// The door program: "EDITOR" runs the sysop's record editor, anything else a
// call for one caller.
#include "door/command_line.h"
#include "door/door_entry.h"
#include "door/record_editor.h"
#include "kit/output/report_error.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv) {
  GuardStandardDescriptors();
  const std::string line = CommandLineText(argc, argv);
  if (IsEditorCommandLine(line)) return RunRecordEditorOnConsole();
  return RunTrapped([&] { RunDoorCall(line); });
}
