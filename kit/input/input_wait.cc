#include "kit/input/input_wait.h"

#include <poll.h>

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

void Wait(int ms, bool with_keyboard) {
  if (ms <= 0) return;
  // Both screens show the state the caller is left waiting in.
  FlushRemote();
  Screen().Present();
  if (ClockSource* simulated = SimulatedClock()) {
    simulated->WaitForInput(ms);
    return;
  }
  if (CarrierLossPending()) return;  // found while sending: the pass ends the call
  // poll() said "ready" twice and nobody took a key: whatever wakes it is not
  // input the loop can take (a stray NUL once is), so the wait sleeps instead.
  if (Call.Wait.WakesWithoutInput >= 2) {
    Call.Wait.WakesWithoutInput = 0;
    SleepMilliseconds(ms);
    return;
  }
  pollfd fds[3 + kMaxMonitors + 1];
  int n = 0;
  int port_fd = (!Caller.LocalMode && Port()) ? Port()->PollDescriptor() : -1;
  if (port_fd >= 0 && port_fd != Call.Wait.DeadPortDescriptor) fds[n++] = {port_fd, POLLIN, 0};
  int wake_fd = CarrierWakeDescriptor();
  if (wake_fd >= 0) fds[n++] = {wake_fd, POLLIN, 0};
  int key_fd = with_keyboard && !Call.Wait.LocalKeyboardDead ? LocalKeyboardDescriptor() : -1;
  if (key_fd >= 0) fds[n++] = {key_fd, POLLIN, 0};
  // The sysop's monitors: their keys are local keys.
  const int monitors_from = n;
  n += MonitorPollDescriptors(fds + n, kMaxMonitors + 1);
  int ready = poll(fds, n, ms);
  if (ready <= 0) return;  // time reached, or a signal (the carrier watch) woke us
  ++Call.Wait.WakesWithoutInput;
  bool monitor_ready = false;
  for (int i = monitors_from; i < n; ++i) monitor_ready = monitor_ready || fds[i].revents != 0;
  if (monitor_ready && ServiceMonitors()) Call.Wait.WakesWithoutInput = 0;
  for (int i = 0; i < monitors_from; ++i) {
    if (!(fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) || (fds[i].revents & POLLIN)) continue;
    if (fds[i].fd == key_fd) Call.Wait.LocalKeyboardDead = true;
    else Call.Wait.DeadPortDescriptor = fds[i].fd;
  }
}

}  // namespace

void WaitForInputOrNextSecond() {
  DateTime now = Now();
  Wait(1000 - now.millisecond, true);
}

void WaitForPort(int ms) { Wait(ms, false); }

void NoteInputTaken() { Call.Wait.WakesWithoutInput = 0; }
