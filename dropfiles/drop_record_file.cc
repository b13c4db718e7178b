/*
 * Reads and overwrites single fixed-size records in existing files, and reads whole files.
 * ReadRecord and WriteRecord both open the file, let RecordOffset turn the record number into a
 * byte offset, then loop until the full record has been moved. Failures leave as raised errors
 * that name the file. No state is kept between calls.
 */
#include "dropfiles/drop_record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/file_io.h"

namespace {

OwnedFd OpenOrRaise(const std::string& file, int flags) {
  OwnedFd fd = OpenFile(file, flags);
  if (!fd.Valid()) RaiseErrno(errno, 0, file);
  return fd;
}

off_t RecordOffset(int fd, size_t size, int number, const std::string& file) {
  struct stat st{};
  if (fstat(fd, &st) != 0) RaiseErrno(errno, 0, file);
  if (number < 1) RaiseError(err::kBadRecordNumber, 0, file);
  // Record 3 of 400 bytes starts at 800 and needs a file of at least 1200 bytes. Widening before
  // the multiplication keeps large numbers from overflowing int.
  off_t offset = static_cast<off_t>(number - 1) * static_cast<off_t>(size);
  if (offset + static_cast<off_t>(size) > st.st_size) RaiseError(err::kBadRecordNumber, 0, file);
  return offset;
}

}  // namespace

std::string ReadFileBytes(const std::string& file) {
  std::string data;
  if (int e = ReadFileContents(file, data)) RaiseErrno(e, 0, file);
  return data;
}

std::string ReadRecord(const std::string& file, size_t size, int number) {
  OwnedFd fd = OpenOrRaise(file, O_RDONLY);
  off_t offset = RecordOffset(fd.Get(), size, number, file);
  std::string record(size, '\0');
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd.Get(), record.data() + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno(errno, 0, file);
    // RecordOffset found the record inside the file, so an end here means the file shrank since.
    if (n == 0) RaiseError(err::kInputPastEnd, 0, file);
    done += static_cast<size_t>(n);
  }
  return record;
}

// `bytes` must hold at least `size` bytes; its length is not looked at here.
void WriteRecord(const std::string& file, size_t size, int number, const std::string& bytes) {
  OwnedFd fd = OpenOrRaise(file, O_WRONLY);
  off_t offset = RecordOffset(fd.Get(), size, number, file);
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd.Get(), bytes.data() + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno(errno, 0, file);
    done += static_cast<size_t>(n);
  }
  if (fsync(fd.Get()) != 0) RaiseErrno(errno, 0, file);
}
