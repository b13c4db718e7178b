/*
 * Turns a hang-up signal, a terminate signal or a port's own report into one flag that ordinary
 * code looks at later. Whether the flag counts as pending is decided when it is read, from the
 * armed and suspended states, so a loss raised too early is held and not dropped. Signals also put
 * a byte in a pipe to wake a poll; this needs InstallCarrierSignals to have run.
 */
#include "kit/line/carrier_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

volatile sig_atomic_t loss_raised = 0;
volatile sig_atomic_t loss_signal = 0;
bool armed = false;
bool suspended = false;
bool signals_installed = false;
int wake_pipe[2] = {-1, -1};

void OnHangUp(int signo) {
  int saved_errno = errno;
  // Stored before the flag, so whoever sees this signal's flag also finds its number.
  loss_signal = signo;
  loss_raised = 1;
  if (wake_pipe[1] >= 0) {
    char byte = 1;
    // A full pipe already wakes the poll; the result does not matter.
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
  }
  // The write may have changed errno, which the interrupted code could be about to read.
  errno = saved_errno;
}

void DrainWakePipe() {
  if (wake_pipe[0] < 0) return;
  char buffer[64];
  // Ends when the non-blocking pipe is empty; on a blocking one this read would hang.
  while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

void InstallCarrierSignals() {
  if (signals_installed) return;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnHangUp;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write blocked on a stalled line returns EINTR, so the
  // sender sees the loss instead of waiting for ever.
  action.sa_flags = 0;
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  signals_installed = true;
}

void ArmCarrierWatch() {
  armed = true;
  suspended = false;
}

void SuspendCarrierWatch() { suspended = true; }

void ResumeCarrierWatch() { suspended = false; }

void DisarmCarrierWatch() {
  armed = false;
  suspended = false;
  ClearCarrierLoss();
}

bool CarrierWatchArmed() { return armed; }
bool CarrierWatchSuspended() { return suspended; }

void RaiseCarrierLoss() { loss_raised = 1; }

bool CarrierLossRaised() { return loss_raised != 0; }

bool CarrierLossPending() { return armed && !suspended && loss_raised != 0; }

int CarrierLossSignal() { return loss_signal; }

int CarrierWakeDescriptor() { return wake_pipe[0]; }

void ClearCarrierLoss() {
  loss_raised = 0;
  loss_signal = 0;
  DrainWakePipe();
}
