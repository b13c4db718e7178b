#pragma once
// The carrier-loss notification. A hang-up (SIGHUP), the BBS ending the door
// (SIGTERM) or a port that finds the line gone while sending or reading only
// raises a flag; the kit looks at CarrierLossPending() between statements (in
// every input pass and after sends) and then runs CarrierLost itself, so
// nothing of the call runs inside a signal handler.
//
// The notification is armed at start-up, suspended while the port is closed
// for a refresh and resumed afterwards. A loss raised while suspended is kept
// and becomes pending on resume.

// Installs the SIGHUP and SIGTERM handlers (they only set the flag) and
// ignores SIGPIPE, so that a broken connection is an error return on write.
// Safe to call more than once.
void InstallCarrierSignals();

void ArmCarrierWatch();
void SuspendCarrierWatch();
void ResumeCarrierWatch();
// Disarmed and cleared; for the end of the call and for tests.
void DisarmCarrierWatch();

bool CarrierWatchArmed();     // armed, whether or not suspended
bool CarrierWatchSuspended();

// A port found the carrier gone (or a signal said so).
void RaiseCarrierLoss();
// The line is known to be gone, whether or not the notification is armed.
bool CarrierLossRaised();
// The kit must run CarrierLost now: a loss was raised while armed and not
// suspended.
bool CarrierLossPending();

// The signal that raised the loss (SIGHUP, SIGTERM), or 0 for none / a port.
int CarrierLossSignal();

// A descriptor that becomes readable when a signal raised the loss, so that a
// poll() on the line also wakes for it; -1 before InstallCarrierSignals.
int CarrierWakeDescriptor();

// Forgets a raised loss (tests, and a fresh call in the same process).
void ClearCarrierLoss();
