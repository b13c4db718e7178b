/*
 * Wraps the POSIX descriptor calls so that failures come back as errno values, and replaces files
 * by way of a temporary one. A TemporaryFile is created, written through Fd(), finished and then
 * renamed; until the rename succeeds its non-empty path_ makes the destructor remove the file.
 * Syncs go through SyncToDisk, which tells the one watcher shared by the whole process.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {
// Not owned: nothing here deletes the watcher, so it must outlive its time in this pointer.
std::atomic<SyncWatcher*> sync_watcher{nullptr};
}  // namespace

int SyncToDisk(int fd) {
  // Loaded once, so both calls reach the same watcher even if another is set in between.
  SyncWatcher* watcher = sync_watcher.load();
  if (watcher) watcher->BeforeSync(fd);
  const int result = fsync(fd);
  // Skipped after a failed fsync, which also leaves errno as fsync set it.
  if (watcher && result == 0) watcher->AfterSync(fd);
  return result;
}

void SetSyncWatcher(SyncWatcher* watcher) { sync_watcher.store(watcher); }

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int OwnedFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void OwnedFd::Reset(int fd) {
  // Resetting to the descriptor already held must not close it, or fd_ would name a closed one.
  if (fd_ >= 0 && fd_ != fd) close(fd_);
  fd_ = fd;
}

int OwnedFd::Close() {
  if (fd_ < 0) return 0;
  // Given up before the result is known, so the destructor cannot close the same number again,
  // even after an error.
  int result = close(Release());
  return result == 0 ? 0 : errno;
}

OwnedFd OpenFile(const std::string& path, int flags, unsigned mode) {
  return OwnedFd(open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int ReadFileContents(const std::string& path, std::string& contents) {
  contents.clear();
  OwnedFd fd = OpenFile(path, O_RDONLY);
  if (!fd.Valid()) return errno;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    contents.append(buffer, static_cast<size_t>(n));
  }
}

void SyncDirectory(const std::string& dir) {
  OwnedFd fd = OpenFile(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY);
  if (fd.Valid()) SyncToDisk(fd.Get());
}

TemporaryFile::TemporaryFile(const std::string& dir, const std::string& prefix) : dir_(dir) {
  std::string name = (dir.empty() || dir == "." ? std::string() : dir + "/") + prefix + "XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable buffer ending in NUL.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  fd_.Reset(mkostemp(buffer.data(), O_CLOEXEC));
  if (!fd_.Valid()) {
    error_ = errno;
    return;
  }
  path_ = buffer.data();
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      dir_(std::move(other.dir_)),
      path_(std::move(other.path_)),
      error_(other.error_) {
  // A moved-from string may still hold text, and the source's destructor would then unlink the
  // file that now belongs here.
  other.path_.clear();
}

TemporaryFile::~TemporaryFile() {
  fd_.Reset();
  if (!path_.empty()) unlink(path_.c_str());
}

int TemporaryFile::Finish() {
  if (!fd_.Valid()) return error_ != 0 ? error_ : EBADF;
  // Synced before the rename, so that after a power cut the target's name does not lead to
  // unwritten data.
  if (SyncToDisk(fd_.Get()) != 0) return errno;
  return fd_.Close();
}

int TemporaryFile::RenameOver(const std::string& target) {
  if (path_.empty()) return error_ != 0 ? error_ : ENOENT;
  if (std::rename(path_.c_str(), target.c_str()) != 0) return errno;
  path_.clear();
  SyncDirectory(dir_);
  return 0;
}
