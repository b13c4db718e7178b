#pragma once
// One exchanger run at a time in a door's directory: a run holds an
// exclusive lock on ZARKPOST.LCK from before it reads anything until it ends.
// A second run waits a bounded time for it, then gives up having touched
// nothing. The lock ends with the process, however it ends.
#include <string>

inline constexpr const char* kRunLockName = "ZARKPOST.LCK";
// How long a second run waits by default; ZARKPOST_WAIT (whole seconds) sets it.
inline constexpr int kDefaultRunLockWaitSeconds = 120;

class RunLock {
 public:
  // Waits for the lock in the current directory; "Device timeout" when the
  // wait runs out, naming the lock file.
  RunLock();
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  int fd_ = -1;
};

// The wait from ZARKPOST_WAIT, or the default when unset or not a number.
int RunLockWaitSeconds();
