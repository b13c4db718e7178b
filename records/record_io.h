#pragma once
// Low-level pieces the record-file operations share: opening by DOS name,
// counting by length, whole reads and writes at an offset.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// An open descriptor that closes itself.
class RecordFd {
 public:
  explicit RecordFd(int fd) : fd_(fd) {}
  ~RecordFd();
  RecordFd(const RecordFd&) = delete;
  RecordFd& operator=(const RecordFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens an already resolved record file for reading and writing, creating it
// empty when missing. A reader (`writing` false) falls back to read-only
// access when the file or its directory may not be written.
int OpenRecordFile(const std::string& resolved, bool writing);

// The file's length in bytes.
int64_t RecordFileLength(int fd, const std::string& resolved);

// Records in `length` bytes, a trailing fragment of 104 bytes or more counting.
int32_t RecordsInLength(int64_t length);

// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
std::size_t ReadAt(int fd, char* buf, std::size_t size, int64_t offset, const std::string& resolved);

// Writes all `size` bytes at `offset`; returns 0 or the errno of the failure.
int WriteAt(int fd, const char* buf, std::size_t size, int64_t offset);
