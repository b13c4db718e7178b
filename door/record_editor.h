#pragma once
// The sysop's record editor (`zarkane EDITOR`): add, change, list and delete
// the sighting records of UFO.DAT in the working directory at the console.
#include <iosfwd>

struct EditorOptions {
  bool terminal_out = false;  // colours, screen clearing, UTF-8 display
  bool terminal_in = false;   // typed UTF-8 back to PC characters
};

// Runs the editor until one of its ways out; returns the program's exit
// status: 0, or 1 after a file error, whose message goes to `err`. The end of
// `in` ends it cleanly.
int RunRecordEditor(std::istream& in, std::ostream& out, std::ostream& err, EditorOptions options);

// The editor on standard input and output, with the terminal's colours put
// back on every way out, signals included.
int RunRecordEditorOnConsole();
