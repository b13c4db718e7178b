#pragma once
// Fills the CallerRecord from the BBS's drop file, with the reader the end
// of the path chooses (DropFileType records which). `path` is the drop-file
// path as configured: its upper-cased form only chooses the reader; the file
// is opened by the path itself (see drop_path.h).
//
// The readers only read: they never end the program, draw or touch the
// kit's state. What happened, and what the call learns beyond the caller's
// fields, comes back as an outcome for start-up to act on.
#include <string>

#include "dropfiles/drop_read_outcome.h"

DropReadOutcome ReadDropFile(const std::string& path);

// The DropFileType the path's name selects, or 0 when none does.
int DropFileTypeFor(const std::string& path);

// The notice the sysop is shown for an outcome before start-up acts on it
// ("" when there is none).
const char* DropReadNotice(DropReadResult result);
