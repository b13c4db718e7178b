#include "door/command_line.h"
#include "door/record_editor.h"

int main(int argc, char** argv) {
  if (IsEditorCommandLine(CommandLineText(argc, argv))) return RunRecordEditorOnConsole();
  return 0;
}
