#pragma once
// Files that must survive a crash or a power cut: small state files replaced
// in one step, data and folders put on disk before the next step relies on
// them. Failures throw DoorError (platform/error.h).
#include <string>
#include <vector>

// Replaces `path` with `bytes`: written to a temporary file beside it, put on
// disk, renamed over it, the folder put on disk. A link planted at `path` is
// replaced, never followed.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

// The whole file, never through a link; empty when it does not exist.
// Anything but a plain file there is "Bad file name".
std::string ReadPlainFile(const std::string& path);

// fsync of an open file or of a file by path; a failure throws.
void SyncDescriptor(int fd, const std::string& what);
void SyncFile(const std::string& path);

// fsync of a folder, so that renames and deletions in it last; unlike
// SyncDirectory (platform/file_io.h) a failure throws.
void SyncFolder(const std::string& dir);

// Deletes `path` and puts its folder on disk; a missing file is no error.
void RemoveDurably(const std::string& path);
// The same for several files: all deleted first, then each folder put on
// disk once, for callers to whom any of them coming back alone is alike.
void RemoveDurably(const std::vector<std::string>& paths);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);
