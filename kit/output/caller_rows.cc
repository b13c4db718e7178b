#include "kit/output/caller_rows.h"

#include "dropfiles/caller_record.h"
#include "kit/line/remote.h"
#include "kit/state/call_state.h"

void HoldCallersRows() {
  if (Caller.AnsiGraphics == 0 || Caller.LocalMode != 0 || !Port()) return;
  RemoteSend(kHoldRows);
  Call.CallerRowsHeld = true;
}

void GiveBackCallersRows() {
  if (!Call.CallerRowsHeld) return;
  // Cleared first: a send that finds the line gone must not come back here.
  Call.CallerRowsHeld = false;
  RemoteSend(kGiveBackRows);
}
