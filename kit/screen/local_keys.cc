/*
 * Hands out the sysop's keys one per call. Terminal bytes collect in Call.LocalKeys.Pending and
 * are decoded from its front, while keys in Call.LocalKeys.Injected go first and skip the decoder.
 * When a read finds the terminal gone, it is detached and the undecoded bytes are dropped.
 */
#include "kit/screen/local_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "kit/screen/key_decoder.h"
#include "kit/screen/sysop_terminal.h"
#include "kit/state/call_state.h"

namespace {

// Waits up to `ms` for input on fd; true when some is there. A hung-up
// terminal counts as input, so the read that follows finds out.
bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int n = poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

// Appends what the terminal has sent. False when it has gone away.
bool ReadAvailable(int fd) {
  while (Readable(fd, 0)) {
    char buffer[64];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      Call.LocalKeys.Pending.append(buffer, static_cast<size_t>(n));
      // A short read has drained the input; a full buffer may have left more, so only then is the
      // terminal polled again.
      if (static_cast<size_t>(n) < sizeof buffer) return true;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    return false;  // end of file or EIO: the terminal hung up
  }
  return true;
}

void LetTerminalGo() {
  DetachSysopTerminal();
  Call.LocalKeys.Pending.clear();
}

}  // namespace

int LocalKeyboardDescriptor() { return SysopTerminalDescriptor(); }

// Bytes that decode to no key count too, so ReadLocalKey may still return "" after a true result.
bool LocalKeyWaiting() {
  if (!Call.LocalKeys.Injected.empty() || !Call.LocalKeys.Pending.empty()) return true;
  int fd = SysopTerminalDescriptor();
  return fd >= 0 && Readable(fd, 0);
}

std::string ReadLocalKey() {
  if (!Call.LocalKeys.Injected.empty()) {
    std::string key = std::move(Call.LocalKeys.Injected.front());
    Call.LocalKeys.Injected.pop_front();
    return key;
  }
  int fd = SysopTerminalDescriptor();
  if (fd >= 0 && !ReadAvailable(fd)) {
    LetTerminalGo();
    return "";
  }
  using Clock = std::chrono::steady_clock;
  // One deadline serves the whole call, so bytes that trickle in cannot stretch the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kEscapeDelayMilliseconds);
  while (!Call.LocalKeys.Pending.empty()) {
    bool may_wait = fd >= 0 && Clock::now() < deadline;
    DecodedKey decoded = DecodeKey(Call.LocalKeys.Pending, may_wait);
    if (decoded.need_more) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // The cast cuts off fractions: with 0.4 ms left the wait is 1, not a 0 that would spin until
      // the deadline.
      int wait = left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;  // never unbounded
      if (Readable(fd, wait) && !ReadAvailable(fd)) {
        LetTerminalGo();
        return "";
      }
      continue;
    }
    Call.LocalKeys.Pending.erase(0, decoded.consumed);
    // An empty key is a swallowed sequence, so the loop tries the bytes behind it.
    if (!decoded.key.empty()) return decoded.key;
  }
  return "";
}

void FlushLocalKeys() {
  Call.LocalKeys.Injected.clear();
  Call.LocalKeys.Pending.clear();
  int fd = SysopTerminalDescriptor();
  if (fd < 0) return;
  tcflush(fd, TCIFLUSH);
  if (!ReadAvailable(fd)) LetTerminalGo();
  // Drops what ReadAvailable picked up after the tcflush.
  Call.LocalKeys.Pending.clear();
}

void InjectLocalKey(std::string_view key) { Call.LocalKeys.Injected.emplace_back(key); }

void ResetLocalKeys() {
  Call.LocalKeys.Injected.clear();
  Call.LocalKeys.Pending.clear();
}
