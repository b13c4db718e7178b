#pragma once
// Waiting for a caller's line to take bytes again, the same for every kind
// of line: until it is writable, until it is found gone (a hang-up, an
// error, the modem's carrier, a caller who has taken nothing for as long as
// the stall check allows), or until a carrier loss was raised elsewhere.
#include <cstdint>
#include <functional>

// True when the line takes bytes again. False when it is gone (then
// `mark_gone` runs) or a carrier loss was raised already (nothing more to
// send). `stalled_from` is the MonotonicMilliseconds of the last byte the
// line took; `dropped` tells whether the line's own carrier dropped (may be
// empty).
bool WaitUntilWritable(int fd, int64_t stalled_from, const std::function<bool()>& dropped,
                       const std::function<void()>& mark_gone);

// For the length of one send: the descriptor does not block (O_NONBLOCK on
// the open file, which the BBS may share), so that a line that takes
// nothing comes back with EAGAIN and the stall check above is asked. The
// flags are put back as they were when it goes, on every way out of the
// send. Nothing is changed on a descriptor that is non-blocking already.
class NonBlockingSend {
 public:
  explicit NonBlockingSend(int fd);
  ~NonBlockingSend();
  NonBlockingSend(const NonBlockingSend&) = delete;
  NonBlockingSend& operator=(const NonBlockingSend&) = delete;

 private:
  int fd_;
  int flags_ = -1;  // the flags to put back; -1: nothing changed
};
