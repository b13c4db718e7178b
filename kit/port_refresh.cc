/*
 * Closes and reopens the caller's serial port with the carrier watch suspended, then resumes the
 * watch or reports the carrier as lost.
 */
#include "kit/port_refresh.h"

#include "dropfiles/caller_record.h"
#include "kit/call_state.h"
#include "kit/carrier_watch.h"
#include "kit/exit_door.h"
#include "kit/input.h"
#include "kit/kit_clock.h"
#include "kit/output.h"
#include "kit/remote.h"

namespace {
void (*close_for_refresh)() = nullptr;
int (*open_for_refresh)() = nullptr;
}  // namespace

// A null pointer brings back the real close or open.
void SetPortRefreshForTest(void (*close)(), int (*open)()) {
  close_for_refresh = close;
  open_for_refresh = open;
}

int OpenCallersPort() {
  return OpenSerialPort(Caller.ComPort, Call.IrqNumber, 0, kBothHandshakes, Call.FossilMode != 0);
}

void FossilNotInitialized() {
  ClearScreen(0);
  ShowText("Fossil driver not initialized!", 12, 0, 1, 0, 10, 1, 1, 1, 0, 0);
  WaitSeconds(5);
  ExitDoor("Y");
}

void RefreshPort() {
  SuspendCarrierWatch();
  if (close_for_refresh) close_for_refresh();
  else CloseSerialPort();
  WaitSeconds(2);
  int answer = open_for_refresh ? open_for_refresh() : OpenCallersPort();
  // Only in FOSSIL mode is the answer checked; otherwise the installed port below decides.
  if (Call.FossilMode && answer != kFossilSignature) FossilNotInitialized();
  // A loss raised during the refresh counts even if the new port reports a carrier.
  if (Port() && !Port()->CarrierLost() && !CarrierLossRaised()) {
    ResumeCarrierWatch();
    Caller.LocalMode = 0;
  } else {
    CarrierLost();
  }
}
