#pragma once
// The kit's small file tests, on DOS names in the door's directory.
#include <string>

// -1 when the file can be opened for reading, else 0 (also for "").
int FileExists(const std::string& name);
// 0 when the file exists, -1 when not (also for ""); a trailing NUL is allowed.
int FileMissing(const std::string& name);
// 0 on success, else a DOS error code (2 not found, 3 path not found, 5 denied).
int DeleteFile(const std::string& name);
