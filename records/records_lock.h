#pragma once
// Serialises all writers of UFO.DAT and ufo.tmp across processes (door nodes,
// the editor, the exchanger). The lock lives in a lock file beside the data,
// UFO.LCK, so it still holds while UFO.DAT itself is replaced by a rename.
//
// Re-entrant within a process: a RecordsLock taken while one for the same
// directory is already held simply nests, so AppendRecord and the other
// writers (which lock for themselves) may be called while holding it, e.g.
// to take ufo.tmp away and append to UFO.DAT in one step. Other threads of
// the same process wait. A forked child holds none of its parent's locks
// (it must take its own), and the lock file is closed across exec.
#include <sys/types.h>

#include <string>

// The lock file's DOS name, beside the record files.
inline constexpr const char* kRecordsLockName = "UFO.LCK";

class RecordsLock {
 public:
  // Blocks until the lock of the record files in `dir` is held, then settles
  // the writes a killed writer left pending (pending_write.h). Throws
  // DoorError when the lock file cannot be opened or the settling fails.
  explicit RecordsLock(const std::string& dir = ".");
  ~RecordsLock();
  RecordsLock(const RecordsLock&) = delete;
  RecordsLock& operator=(const RecordsLock&) = delete;

 private:
  std::string key_;  // the directory's real path
  pid_t owner_;
};

// The directory part of a record file's path ("." for a bare name).
std::string RecordsDirOf(const std::string& path);
