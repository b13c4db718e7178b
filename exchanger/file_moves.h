#pragma once
// Putting a finished file in place without ever replacing another one, on
// any file system a door directory or a mailer folder may be on: hard links
// are not everywhere (vfat, exfat, CIFS shares), so nothing relies on them.
#include <string>

// Renames `from` to `to` unless `to` exists: true when moved, false when `to`
// was there (nothing moved). Atomic where the file system can refuse the
// replacement itself; elsewhere `to` is looked for first. Other failures
// raise. The folder of `to` is put on disk.
bool MoveUnlessThere(const std::string& from, const std::string& to);

// Puts a copy of `from` at `to` whole (written beside it, put on disk, then
// moved into place): false when `to` was there already.
bool CopyUnlessThere(const std::string& from, const std::string& to);

// A second name for `from` at `to`: a hard link where the file system has
// them, else a whole copy. False when `to` was there already.
bool LinkOrCopyUnlessThere(const std::string& from, const std::string& to);

// Whether link() failed because the file system (or its mount) has no hard
// links for this file, so that a copy stands in.
bool LinkUnsupported(int error);

// Whether two files hold the same bytes (false when either is missing).
bool SameFileBytes(const std::string& a, const std::string& b);
