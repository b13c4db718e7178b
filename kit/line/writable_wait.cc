/*
 * Waits in turns of one short poll each, asking the carrier and the stall check before every poll,
 * so a line that stays full is still given up on. A guard object switches the descriptor to
 * non-blocking for its scope.
 */
#include "kit/line/writable_wait.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>

#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"
#include "platform/clock.h"

namespace {
// Short enough that a carrier loss or the stall limit is seen promptly.
constexpr int kWritePollMs = 250;
}  // namespace

namespace {

bool Gone(const std::function<void()>& mark_gone) {
  mark_gone();
  return false;
}

}  // namespace

bool WaitUntilWritable(int fd, int64_t stalled_from, const std::function<bool()>& dropped,
                       const std::function<void()>& mark_gone) {
  for (;;) {
    if (CarrierLossRaised()) return false;
    if (dropped && dropped()) return Gone(mark_gone);
    SendStallCheck give_up = CurrentSendStallCheck();
    // A caller who stopped reading counts as gone.
    if (give_up && give_up(MonotonicMilliseconds() - stalled_from)) return Gone(mark_gone);
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, kWritePollMs);
    if (ready < 0 && errno != EINTR) return Gone(mark_gone);
    // Zero is a timeout and a negative value here can only be EINTR; both go round to the checks
    // again.
    if (ready <= 0) continue;
    // Tested before POLLOUT, because poll can report both at once.
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return Gone(mark_gone);
    if (p.revents & POLLOUT) return true;
  }
}

NonBlockingSend::NonBlockingSend(int fd) : fd_(fd) {
  if (fd_ < 0) return;
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK)) return;
  // Stored only once the change took, so after a failed call the destructor restores nothing.
  if (fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0) flags_ = flags;
}

NonBlockingSend::~NonBlockingSend() {
  if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_);
}
