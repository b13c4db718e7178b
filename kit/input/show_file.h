#pragma once
// Display files from the door's directory. A file ends at its first Ctrl-Z
// (0x1A): what follows (a SAUCE record) reaches neither screen.
#include <string>

// Streams the file to both screens in 256-byte blocks; Q, X or a blank from
// the caller, or any local key, cuts it short. Options other than 0 are not
// used by the door and behave as 0.
void ShowFile(const std::string& name, int afterMode = 0, int noAbort = 0);

// Shows the file line by line, pausing every 21 lines; a file that moves the
// cursor (ESC [ ... A, B, C, D or S) is sent as stored, whole and without
// pauses, and leaves the next prompt to go below it without scrolling it.
void ShowPagedFile(const std::string& name, int afterMode = 0, int mode = 0);

// True when a line of a display file moves the cursor relatively or saves it.
bool MovesCursor(const std::string& line);
