#include "kit/input/quiet_line.h"

#include <algorithm>
#include <cstdint>

#include "dropfiles/caller_record.h"
#include "kit/input/input_wait.h"
#include "kit/line/remote.h"
#include "platform/clock.h"

void AwaitQuietLine(int quiet_ms, int limit_ms) {
  if (Caller.LocalMode != 0 || !Port()) return;
  const int64_t start = MonotonicMilliseconds();
  int64_t quiet_since = start;
  for (;;) {
    SerialPort* port = Port();
    if (!port || port->CarrierLost()) return;
    const int64_t now = MonotonicMilliseconds();
    if (port->CharsWaiting() > 0) {
      port->EmptyReceiveBuffer();
      quiet_since = now;
      NoteInputTaken();
    }
    const int64_t quiet_left = quiet_ms - (now - quiet_since);
    const int64_t time_left = limit_ms - (now - start);
    if (quiet_left <= 0 || time_left <= 0) break;
    WaitForPort(static_cast<int>(std::min(quiet_left, time_left)));
  }
  if (Port()) Port()->EmptyReceiveBuffer();
}
