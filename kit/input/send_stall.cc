#include "kit/input/send_stall.h"

#include "dropfiles/caller_record.h"
#include "kit/input/call_limits.h"
#include "kit/output/status_line.h"

bool SendStalledTooLong(int64_t stalled_ms) {
  if (stalled_ms >= int64_t{kInactivityLimit} * 1000) return true;
  UpdateTimeAccounting();
  return Caller.TimeLeft < 2;  // where the next input pass would end the call
}
