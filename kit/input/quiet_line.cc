/*
 * Drains the line in a loop, restarts the quiet span whenever the arrival count moves, and sleeps
 * for the shorter of the quiet time and the total time left.
 */
#include "kit/input/quiet_line.h"

#include <algorithm>
#include <cstdint>

#include "dropfiles/caller_record.h"
#include "kit/input/input_wait.h"
#include "kit/input/receiver_tail.h"
#include "kit/line/remote.h"
#include "platform/clock.h"

void AwaitQuietLine(int quiet_ms, int limit_ms) {
  if (Caller.LocalMode != 0 || !Port()) return;
  ReceiverTailPort* tail = ArmReceiverTail();
  const int64_t start = MonotonicMilliseconds();
  int64_t quiet_since = start;
  uint64_t arrived = tail->Arrived();
  for (;;) {
    if (Port() != tail || tail->CarrierLost()) return;
    while (tail->CharsWaiting() > 0) tail->ReadChar();
    const int64_t now = MonotonicMilliseconds();
    // Arrived counts dropped frames too, so a ZFIN that leaves CharsWaiting at 0 still restarts
    // the quiet span.
    if (tail->Arrived() != arrived) {
      arrived = tail->Arrived();
      quiet_since = now;
      NoteInputTaken();
    }
    const int64_t quiet_left = quiet_ms - (now - quiet_since);
    const int64_t time_left = limit_ms - (now - start);
    if (quiet_left <= 0 || time_left <= 0) break;
    WaitForPort(static_cast<int>(std::min(quiet_left, time_left)));
  }
  tail->EmptyReceiveBuffer();
}
