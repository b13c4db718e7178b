#include "dropfiles/drop_record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"

namespace {

class Fd {
 public:
  Fd(const std::string& file, int flags) : fd_(open(file.c_str(), flags | O_CLOEXEC)) {
    if (fd_ < 0) RaiseErrno(errno, 0, file);
  }
  ~Fd() { close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

off_t RecordOffset(int fd, size_t size, int number, const std::string& file) {
  struct stat st{};
  if (fstat(fd, &st) != 0) RaiseErrno(errno, 0, file);
  if (number < 1) RaiseError(err::kBadRecordNumber, 0, file);
  off_t offset = static_cast<off_t>(number - 1) * static_cast<off_t>(size);
  if (offset + static_cast<off_t>(size) > st.st_size) RaiseError(err::kBadRecordNumber, 0, file);
  return offset;
}

}  // namespace

std::string ReadFileBytes(const std::string& file) {
  Fd fd(file, O_RDONLY);
  std::string data;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno(errno, 0, file);
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

std::string ReadRecord(const std::string& file, size_t size, int number) {
  Fd fd(file, O_RDONLY);
  off_t offset = RecordOffset(fd.get(), size, number, file);
  std::string record(size, '\0');
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd.get(), record.data() + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno(errno, 0, file);
    if (n == 0) RaiseError(err::kInputPastEnd, 0, file);
    done += static_cast<size_t>(n);
  }
  return record;
}

void WriteRecord(const std::string& file, size_t size, int number, const std::string& bytes) {
  Fd fd(file, O_WRONLY);
  off_t offset = RecordOffset(fd.get(), size, number, file);
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd.get(), bytes.data() + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno(errno, 0, file);
    done += static_cast<size_t>(n);
  }
  if (fsync(fd.get()) != 0) RaiseErrno(errno, 0, file);
}
