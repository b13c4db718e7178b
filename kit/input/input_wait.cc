#include "kit/input/input_wait.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

#include "dropfiles/caller_record.h"
#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/monitor_server.h"
#include "kit/state/call_state.h"
#include "platform/clock.h"

namespace {

// What is queued on a descriptor (-1 when it cannot say: a listening socket).
int Queued(int fd) {
  int queued = 0;
  return ioctl(fd, FIONREAD, &queued) == 0 ? queued : -1;
}

bool WasSpinner(int fd) {
  const auto& w = Call.Wait;
  if (w.NothingWakes < kSpinWakes) return false;
  return std::find(w.ReadyFd, w.ReadyFd + w.ReadyCount, fd) != w.ReadyFd + w.ReadyCount;
}

// Whether the wake before this wait brought anything: a key taken, or bytes
// read off a descriptor it found ready (a filter may have swallowed them
// all: that is still the line moving, not a spin).
void JudgeLastWake() {
  auto& w = Call.Wait;
  if (w.ReadyCount == 0 && !w.Taken && !w.Buffered) return;  // no wake since: nothing to judge
  bool moved = w.Taken;
  for (int i = 0; i < w.ReadyCount && !moved; ++i) moved = Queued(w.ReadyFd[i]) != w.ReadyQueued[i];
  w.Buffered = false;
  if (moved) {
    w.NothingWakes = 0;
    w.ReadyCount = 0;
  } else {
    ++w.NothingWakes;
  }
  w.Taken = false;
}

void Settled() {
  Call.Wait.NothingWakes = 0;
  Call.Wait.ReadyCount = 0;
}

Wake Wait(int ms, bool with_keyboard) {
  ms = std::max(ms, 0);
  // Both screens show the state the caller is left waiting in.
  FlushRemote();
  Screen().Present();
  if (ClockSource* simulated = SimulatedClock()) {
    simulated->WaitForInput(ms);
    return Wake::TimeUp;
  }
  if (CarrierLossPending()) return Wake::Signal;  // found while sending: the pass ends the call
  JudgeLastWake();
  auto& w = Call.Wait;
  const bool spinning = w.NothingWakes >= kSpinWakes;

  SerialPort* port = (!Caller.LocalMode && Port()) ? Port() : nullptr;
  // Bytes already taken off the line (or keys queued by a monitor) need
  // reading, not waiting.
  const bool buffered =
      (port && port->CharsWaiting() > 0) || (with_keyboard && !Call.LocalKeys.Injected.empty());
  if (buffered && !spinning) {
    w.ReadyCount = 0;
    w.Buffered = true;
    return Wake::Ready;
  }

  pollfd fds[3 + kMaxMonitors + 1];
  int n = 0;
  int spinners[kWaitWatched];
  int spinner_count = 0;
  auto watch = [&](int fd) {
    if (fd < 0) return;
    if (WasSpinner(fd)) {
      if (spinner_count < kWaitWatched) spinners[spinner_count++] = fd;
      return;
    }
    fds[n++] = {fd, POLLIN, 0};
  };
  int port_fd = port ? port->PollDescriptor() : -1;
  if (port_fd != Call.Wait.DeadPortDescriptor) watch(port_fd);
  int wake_fd = CarrierWakeDescriptor();
  if (wake_fd >= 0) fds[n++] = {wake_fd, POLLIN, 0};
  int key_fd = with_keyboard && !Call.Wait.LocalKeyboardDead ? LocalKeyboardDescriptor() : -1;
  watch(key_fd);
  // The sysop's monitors: their keys are local keys.
  const int monitors_from = n;
  pollfd monitor_fds[kMaxMonitors + 1];
  const int monitor_count = MonitorPollDescriptors(monitor_fds, kMaxMonitors + 1);
  for (int i = 0; i < monitor_count; ++i) watch(monitor_fds[i].fd);

  const bool capped = spinner_count > 0 || buffered;
  const int timeout = capped ? std::min(ms, kSpinNapMilliseconds) : ms;
  int ready = poll(fds, static_cast<nfds_t>(n), timeout);
  if (ready < 0) {
    Settled();
    return errno == EINTR ? Wake::Signal : Wake::TimeUp;
  }
  if (spinner_count > 0) {
    // A listening socket that spins may free itself by accepting.
    bool monitor_spins = false;
    for (int i = 0; i < spinner_count; ++i)
      for (int j = 0; j < monitor_count; ++j)
        monitor_spins = monitor_spins || spinners[i] == monitor_fds[j].fd;
    if (monitor_spins && ServiceMonitors()) {
      Settled();
      return Wake::Activity;
    }
    // Still ready? Then it is still left out; settled, it is watched again.
    pollfd again[kWaitWatched];
    for (int i = 0; i < spinner_count; ++i) again[i] = {spinners[i], POLLIN, 0};
    if (poll(again, static_cast<nfds_t>(spinner_count), 0) <= 0) Settled();
  }
  if (ready == 0) {
    if (!capped) Settled();  // a quiet spell: nothing spins
    return capped ? Wake::Ready : Wake::TimeUp;
  }

  bool monitor_ready = false;
  bool signalled = false;
  w.ReadyCount = 0;
  for (int i = 0; i < n; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == wake_fd) {
      signalled = true;
      continue;
    }
    if (i >= monitors_from) {
      monitor_ready = true;
      continue;
    }
    if ((fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[i].revents & POLLIN)) {
      // Hang-up or error without data: poll() would report it for ever.
      if (fds[i].fd == key_fd) Call.Wait.LocalKeyboardDead = true;
      else Call.Wait.DeadPortDescriptor = fds[i].fd;
      continue;
    }
    if (w.ReadyCount < kWaitWatched) {
      w.ReadyFd[w.ReadyCount] = fds[i].fd;
      w.ReadyQueued[w.ReadyCount] = Queued(fds[i].fd);
      ++w.ReadyCount;
    }
  }
  if (signalled) {
    Settled();
    return Wake::Signal;
  }
  if (monitor_ready) {
    if (ServiceMonitors()) {
      // A monitor served is the loop moving; a line that was ready too is
      // read next pass.
      if (w.ReadyCount == 0) Settled();
      return w.ReadyCount > 0 ? Wake::Ready : Wake::Activity;
    }
    if (w.ReadyCount == 0) {
      // A monitor descriptor that stirred and gave nothing: judge it as any.
      for (int i = monitors_from; i < n && w.ReadyCount < kWaitWatched; ++i) {
        if (fds[i].revents == 0) continue;
        w.ReadyFd[w.ReadyCount] = fds[i].fd;
        w.ReadyQueued[w.ReadyCount] = Queued(fds[i].fd);
        ++w.ReadyCount;
      }
    }
  }
  return Wake::Ready;
}

}  // namespace

Wake WaitForInputOrNextSecond() {
  DateTime now = Now();
  return Wait(1000 - now.millisecond, true);
}

Wake WaitForInput(int ms) { return Wait(ms, true); }

Wake WaitForPort(int ms) { return Wait(ms, false); }

void NoteInputTaken() {
  Call.Wait.Taken = true;
  Call.Wait.NothingWakes = 0;
}
