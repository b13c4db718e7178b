#pragma once
// Deleting one record from a record file (the sysop editor's delete).
#include <cstdint>
#include <string>

// Under the records lock: copies every record of `path` but number `d` into a
// private temporary file beside it and renames that over `path` in one step,
// so a complete file is always in place and no append made meanwhile is lost.
// Records after d move down by one; a `d` outside 1..count copies all (a
// trailing fragment becomes a whole zero-filled record, a short one is
// dropped). Returns the record count before the delete; with no records at
// all nothing is written and 0 is returned. Failures throw DoorError and
// leave `path` untouched.
int32_t DeleteRecord(const std::string& path, int32_t d);
