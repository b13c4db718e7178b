/*
 * Opens a record file, derives its record count from its length, and moves bytes at explicit
 * offsets. Offsets go with each call, so threads can share one descriptor without disturbing each
 * other's position. Failures are raised as errors, except in WriteAt, which returns the errno.
 */
#include "records/record_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/error.h"
#include "records/sighting_record.h"

RecordFd::~RecordFd() {
  if (fd_ >= 0) close(fd_);
}

int OpenRecordFile(const std::string& resolved, bool writing) {
  int fd = open(resolved.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && !writing && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // The retry overwrites errno: a missing file in an unwritable directory would then report
    // ENOENT instead of the refusal to create it.
    const int refused = errno;
    fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) errno = refused;
  }
  if (fd < 0) RaiseErrno(errno, 0, resolved);
  return fd;
}

int64_t RecordFileLength(int fd, const std::string& resolved) {
  struct stat st;
  if (fstat(fd, &st) != 0) RaiseErrno(errno, 0, resolved);
  if (!S_ISREG(st.st_mode)) RaiseError(err::kBadFileName, 0, resolved + ": not a plain file");
  return static_cast<int64_t>(st.st_size);
}

int32_t RecordsInLength(int64_t length) {
  // length / 207 rounded to nearest; 207 is odd, so there is never a tie.
  const int64_t count = (length + static_cast<int64_t>(kRecordSize / 2)) / static_cast<int64_t>(kRecordSize);
  // Checked while still 64 bits wide, since the cast below would lose the high bits.
  if (count > std::numeric_limits<int32_t>::max()) RaiseError(err::kOverflow);
  return static_cast<int32_t>(count);
}

std::size_t ReadAt(int fd, char* buf, std::size_t size, int64_t offset, const std::string& resolved) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, buf + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno(errno, 0, resolved);
    // End of file: the short total tells the caller how much was there.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

int WriteAt(int fd, const char* buf, std::size_t size, int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, buf + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // No progress and no errno to return; retrying could loop forever.
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
