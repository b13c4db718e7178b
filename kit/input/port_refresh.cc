/*
 * Opens the caller's line as a stack of layers, and closes and reopens it during an idle spell. A
 * refresh goes on with the call only if the new line has carrier. Hooks held in Call can replace
 * the close and the open.
 */
#include "kit/input/port_refresh.h"

#include <memory>

#include "dropfiles/caller_record.h"
#include "kit/input/carrier_lost.h"
#include "kit/input/send_stall.h"
#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"
#include "kit/line/telnet_filter.h"
#include "kit/output/caller_charset.h"
#include "kit/output/clear_screen.h"
#include "kit/output/exit_door.h"
#include "kit/output/kit_clock.h"
#include "kit/output/show_text.h"
#include "kit/state/call_state.h"

void SetPortRefreshForTest(void (*close)(), int (*open)()) {
  Call.CloseForRefresh = close;
  Call.OpenForRefresh = open;
}

int OpenCallersPort() {
  SetSendStallCheck(SendStalledTooLong);
  int answer = Call.LineSocket >= 0
                   ? OpenInheritedLine(Call.LineSocket)
                   : OpenSerialPort(Caller.ComPort, Call.IrqNumber, 0, kBothHandshakes, Call.FossilMode != 0);
  // A socket has the filter already; any other line when the door is the
  // telnet server.
  if (Port() && Call.TelnetServer && !dynamic_cast<TelnetPort*>(Port())) {
    // The check sees only the outermost layer, so this must come before the character set is
    // wrapped around the port.
    InstallPort(std::make_unique<TelnetPort>(TakePort()));
  }
  WrapPortInCallersCharset();
  return answer;
}

void FossilNotInitialized() {
  ClearScreen(0);
  ShowText("Fossil driver not initialized!", 12, 0, 1, 0, 10, 1, 1, 1, 0, 0);
  WaitSeconds(5);
  ExitDoor("Y");
}

void RefreshPort() {
  // The watch stays off until the reopened line has shown carrier.
  SuspendCarrierWatch();
  if (Call.CloseForRefresh) Call.CloseForRefresh();
  else CloseSerialPort();
  WaitSeconds(2);
  int answer = Call.OpenForRefresh ? Call.OpenForRefresh() : OpenCallersPort();
  // Only FOSSIL mode judges the answer; otherwise carrier alone decides below.
  if (Call.FossilMode && answer != kFossilSignature) FossilNotInitialized();
  if (Port() && !Port()->CarrierLost() && !CarrierLossRaised()) {
    ResumeCarrierWatch();
    Caller.LocalMode = 0;
  } else {
    CarrierLost();
  }
}
