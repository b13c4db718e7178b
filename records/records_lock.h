#pragma once
// Serialises all writers of UFO.DAT and ufo.tmp across processes (door nodes,
// the editor, the exchanger). The lock lives in a lock file beside the data,
// so it still holds while UFO.DAT itself is replaced by a rename.
#include <string>

class RecordsLock {
 public:
  // Blocks until the lock of the record files in `dir` is held.
  explicit RecordsLock(const std::string& dir = ".");
  ~RecordsLock();
  RecordsLock(const RecordsLock&) = delete;
  RecordsLock& operator=(const RecordsLock&) = delete;

 private:
  int fd_ = -1;
};
