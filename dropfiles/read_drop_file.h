#pragma once
// Fills the CallerRecord from the BBS's drop file, with the reader the end
// of the path chooses (DropFileType records which). `path` is the drop-file
// path as configured: its upper-cased form only chooses the reader; the file
// is opened by the path itself (see drop_path.h). The path is remembered in
// Call.DropFilePath for the write-back.
//
// Returns false, reading nothing, when no reader takes the name (the
// caller reports the configuration error). Failures end in a DoorError
// carrying the reader's location code; a PCBoard drop file without a
// connect speed ends the program silently.
#include <string>

bool ReadDropFile(const std::string& path);

// The DropFileType the path's name selects, or 0 when none does.
int DropFileTypeFor(const std::string& path);
