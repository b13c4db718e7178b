#include "kit/input/send_stall.h"

#include <string>

#include "dropfiles/caller_record.h"
#include "kit/input/call_limits.h"
#include "kit/output/report_error.h"
#include "kit/output/status_line.h"
#include "platform/error.h"

namespace {

// The run log's line: nobody watches a node whose caller stopped reading.
bool GiveUp(int64_t stalled_ms, const char* why) {
  LogDoorFailure(err::kDeviceTimeout, "the caller's line took nothing for " +
                                          std::to_string(stalled_ms / 1000) + " s and " + why +
                                          "; the call ends as a lost carrier");
  return true;
}

}  // namespace

bool SendStalledTooLong(int64_t stalled_ms) {
  if (stalled_ms >= int64_t{kInactivityLimit} * 1000)
    return GiveUp(stalled_ms, "the inactivity limit is reached");
  UpdateTimeAccounting();
  // Where the next input pass would end the call.
  if (Caller.TimeLeft < 2) return GiveUp(stalled_ms, "the caller's time is up");
  return false;
}
