#pragma once
// Writes the CallerRecord back into the drop file it was read from, with
// the writer of DropFileType, to `path` (the path the read came from).
// Types 5 and 9 write nothing. Returns false for a type that has no writer
// (the exit reports it). Failures end in a DoorError; what was written
// before stays.
#include <string>

bool WriteDropFile(const std::string& path);
