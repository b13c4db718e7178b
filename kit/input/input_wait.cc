#include "kit/input/input_wait.h"

#include <poll.h>

#include <cerrno>

#include "dropfiles/caller_record.h"
#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/monitor_server.h"
#include "platform/clock.h"

namespace {

// A descriptor that reported hang-up or error would wake poll() at once for
// ever; it is left out of later waits (the carrier test notices the line).
bool local_keyboard_dead = false;
int dead_port_descriptor = -1;
// poll() said "ready" twice and nobody took a key: whatever wakes it is not
// input the loop can take (a stray NUL once is), so the wait sleeps instead.
int wakes_without_input = 0;
std::function<void()> fake_wait_hook;

void Wait(int ms, bool with_keyboard) {
  if (ms <= 0) return;
  // The sysop's terminal shows the state the caller is left waiting in.
  Screen().Present();
  if (FakeClockActive()) {
    SleepMilliseconds(ms);
    if (fake_wait_hook) fake_wait_hook();
    return;
  }
  if (wakes_without_input >= 2) {
    wakes_without_input = 0;
    SleepMilliseconds(ms);
    return;
  }
  pollfd fds[3 + kMaxMonitors + 1];
  int n = 0;
  int port_fd = (!Caller.LocalMode && Port()) ? Port()->PollDescriptor() : -1;
  if (port_fd >= 0 && port_fd != dead_port_descriptor) fds[n++] = {port_fd, POLLIN, 0};
  int wake_fd = CarrierWakeDescriptor();
  if (wake_fd >= 0) fds[n++] = {wake_fd, POLLIN, 0};
  int key_fd = with_keyboard && !local_keyboard_dead ? LocalKeyboardDescriptor() : -1;
  if (key_fd >= 0) fds[n++] = {key_fd, POLLIN, 0};
  // The sysop's monitors: their keys are local keys.
  const int monitors_from = n;
  n += MonitorPollDescriptors(fds + n, kMaxMonitors + 1);
  int ready = poll(fds, n, ms);
  if (ready <= 0) return;  // time reached, or a signal (the carrier watch) woke us
  ++wakes_without_input;
  bool monitor_ready = false;
  for (int i = monitors_from; i < n; ++i) monitor_ready = monitor_ready || fds[i].revents != 0;
  if (monitor_ready && ServiceMonitors()) wakes_without_input = 0;
  for (int i = 0; i < monitors_from; ++i) {
    if (!(fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) || (fds[i].revents & POLLIN)) continue;
    if (fds[i].fd == key_fd) local_keyboard_dead = true;
    else dead_port_descriptor = fds[i].fd;
  }
}

}  // namespace

void WaitForInputOrNextSecond() {
  DateTime now = Now();
  Wait(1000 - now.millisecond, true);
}

void WaitForPort(int ms) { Wait(ms, false); }

void SetFakeWaitHook(std::function<void()> hook) { fake_wait_hook = std::move(hook); }

void NoteInputTaken() { wakes_without_input = 0; }
