#pragma once
// Display files from the door's directory, and the kit's small file tests.
#include <string>

// Streams the file to both screens in 256-byte blocks; Q, X or a blank from
// the caller, or any local key, cuts it short. Options other than 0 are not
// used by the door and behave as 0.
void ShowFile(const std::string& name, int afterMode = 0, int noAbort = 0);

// Shows the file line by line, pausing every 21 lines; a file that moves the
// cursor (ESC [ ... A, B, C, D or S) is sent whole without pauses.
void ShowPagedFile(const std::string& name, int afterMode = 0, int mode = 0);

// -1 when the file can be opened for reading, else 0 (also for "").
int FileExists(const std::string& name);
// 0 when the file exists, -1 when not (also for ""); a trailing NUL is allowed.
int FileMissing(const std::string& name);
// 0 on success, else a DOS error code (2 not found, 3 path not found, 5 denied).
int DeleteFile(const std::string& name);

// True when a line of a display file moves the cursor relatively or saves it.
bool MovesCursor(const std::string& line);
