/*
 * Takes an exclusive flock on a file in the current directory and holds it for the life of the
 * object. The constructor tries without blocking, sleeps 50 ms and tries again until a monotonic
 * deadline passes, then raises.
 */
#include "exchanger/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/error.h"

namespace {

// The real clock: a test's fake clock must not stretch a real wait.
int64_t MonotonicMilliseconds() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

int RunLockWaitSeconds() {
  const char* text = std::getenv("ZARKPOST_WAIT");
  if (text == nullptr || *text == '\0') return kDefaultRunLockWaitSeconds;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  // The whole text must be a number from 0 to 86400, so "5s" or "-1" gives the default.
  if (*end != '\0' || seconds < 0 || seconds > 86400) return kDefaultRunLockWaitSeconds;
  return static_cast<int>(seconds);
}

RunLock::RunLock() {
  // Never through a link: the lock must be this directory's own file.
  fd_ = ::open(kRunLockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // A file this user may not write can still be locked, since flock works on a read-only
  // descriptor.
  if (fd_ < 0 && errno == EACCES) fd_ = ::open(kRunLockName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) {
    if (errno == ELOOP) RaiseError(err::kBadFileName, 0, std::string(kRunLockName) + " is a link; remove it");
    RaiseErrno(errno, 0, kRunLockName);
  }
  const int64_t deadline = MonotonicMilliseconds() + static_cast<int64_t>(RunLockWaitSeconds()) * 1000;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      // Kept because close may change errno.
      const int e = errno;
      ::close(fd_);
      fd_ = -1;
      RaiseErrno(e, 0, kRunLockName);
    }
    // Checked after a failed try, so a wait of 0 still makes one attempt.
    if (MonotonicMilliseconds() >= deadline) {
      ::close(fd_);
      fd_ = -1;
      RaiseError(err::kDeviceTimeout, 0,
                 "another zarkpost run still holds " + std::string(kRunLockName) + " after " +
                     std::to_string(RunLockWaitSeconds()) + " s of waiting; nothing was done");
    }
    ::usleep(50 * 1000);
  }
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}
