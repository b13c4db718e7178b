// The end of a call whose line dropped: the sysop is told, the caller is not.
#include "kit/input/carrier_lost.h"

#include "dropfiles/caller_record.h"
#include "kit/output/ansi_colour.h"
#include "kit/output/clear_screen.h"
#include "kit/output/exit_door.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"

void CarrierLost() {
  // A send that fails on the way out must not bring us back here.
  if (!Call.CarrierLossEnding) {
    Call.CarrierLossEnding = true;
    if (Caller.LocalDisplay) {
      ClearScreen(0);
      Screen().SetCursor(10, 20);
      Screen().Write(AnsiColour(12, 0) + "Carrier lost ..." + AnsiColour(11, 0) + " Loading " +
                     Call.SystemName + "\x1b[0m");
      Screen().NewLine();
      Screen().SetTextAttribute(0x0f);
      Screen().Present();
    }
  }
  ExitDoor("N");
}
