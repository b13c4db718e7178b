#include "records/records_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/error.h"
#include "platform/dos_name.h"
#include "records/pending_write.h"

namespace {

struct HeldLock {
  int fd;
  int depth;
};

// Keeps other threads out while one thread holds any records lock; the
// holding thread may enter again.
struct ThreadGate {
  std::mutex mutex;
  std::condition_variable released;
  std::thread::id owner;
  int depth = 0;

  void Enter() {
    std::unique_lock<std::mutex> guard(mutex);
    released.wait(guard, [&] { return depth == 0 || owner == std::this_thread::get_id(); });
    owner = std::this_thread::get_id();
    ++depth;
  }
  void Leave() {
    std::lock_guard<std::mutex> guard(mutex);
    if (--depth == 0) {
      owner = std::thread::id();
      released.notify_all();
    }
  }
};

// The records locks of this process: one for the whole process, since
// flock() and the threads it keeps out are the process's, not a call's.
struct ProcessLocks {
  // Locks held, by directory. flock() belongs to an open file description,
  // so a second open of the lock file in the same process would wait for
  // itself; nesting goes through this table instead.
  std::map<std::string, HeldLock> held;
  ThreadGate gate;
};

ProcessLocks& Locks() {
  static ProcessLocks locks;
  return locks;
}

std::map<std::string, HeldLock>& Held() { return Locks().held; }
ThreadGate& Gate() { return Locks().gate; }

std::string RealDir(const std::string& dir) {
  char* real = realpath(dir.empty() ? "." : dir.c_str(), nullptr);
  if (!real) RaiseErrno(errno, 0, dir);
  std::string out(real);
  std::free(real);
  return out;
}

int OpenLockFile(const std::string& dir) {
  const std::string path = ResolveDosName(kRecordsLockName, dir);
  // A link planted as the lock file is not followed: it would make every
  // writer create (or lock) whatever it points at.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  // flock() needs no write access: a lock file owned by another user will do.
  if (fd < 0 && errno == EACCES) {
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) errno = EACCES;
  }
  if (fd < 0) RaiseErrno(errno, 0, path);
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int e = errno;
    close(fd);
    RaiseErrno(e, 0, path);
  }
  return fd;
}

// A forked child is another process: it holds none of its parent's locks.
// Closing its copies of the descriptors leaves the parent's lock in place.
void BeforeFork() { Gate().mutex.lock(); }
void AfterForkInParent() { Gate().mutex.unlock(); }
void AfterForkInChild() {
  Gate().mutex.unlock();
  Gate().depth = 0;
  Gate().owner = std::thread::id();
  for (auto& [dir, held] : Held()) close(held.fd);
  Held().clear();
}

void WatchForks() {
  static const bool watching = pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild) == 0;
  (void)watching;
}

}  // namespace

RecordsLock::RecordsLock(const std::string& dir) : owner_(getpid()) {
  WatchForks();
  Gate().Enter();
  try {
    key_ = RealDir(dir);
    auto it = Held().find(key_);
    if (it != Held().end()) {
      ++it->second.depth;
    } else {
      Held()[key_] = HeldLock{OpenLockFile(key_), 1};
      try {
        // Whatever a killed writer left half done is settled before anyone
        // builds on it.
        SettlePendingWrites(key_);
      } catch (...) {
        close(Held()[key_].fd);
        Held().erase(key_);
        throw;
      }
    }
  } catch (...) {
    Gate().Leave();
    throw;
  }
}

RecordsLock::~RecordsLock() {
  // In a forked child a lock taken by the parent was never this process's.
  if (owner_ != getpid()) return;
  auto it = Held().find(key_);
  if (it != Held().end() && --it->second.depth == 0) {
    close(it->second.fd);  // releases the flock
    Held().erase(it);
  }
  Gate().Leave();
}

std::string RecordsDirOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
