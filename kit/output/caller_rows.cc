#include "kit/output/caller_rows.h"

#include <poll.h>
#include <unistd.h>

#include "dropfiles/caller_record.h"
#include "kit/line/carrier_watch.h"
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
  SerialPort* port = Port();
  if (!port) return;
  if (!CarrierLossRaised()) {
    RemoteSend(kGiveBackRows);
    return;
  }
  // A lost carrier stops every send, yet the terminal may still be there
  // (the BBS's hang-up signal came while the line held). These few bytes go
  // out once if the line takes them at once; on a line that is gone the
  // write just fails.
  const int fd = port->OutputDescriptor();
  pollfd writable{fd, POLLOUT, 0};
  if (fd < 0 || poll(&writable, 1, 0) != 1 || !(writable.revents & POLLOUT)) return;
  const ssize_t n = write(fd, kGiveBackRows, sizeof kGiveBackRows - 1);
  static_cast<void>(n);
}
