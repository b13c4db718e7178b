#pragma once
// The limits applied to a send the caller's line does not take.
#include <cstdint>

// The caller's line has taken no byte for `stalled_ms`: true when that has
// lasted as long as the inactivity limit or the caller's time is up, so that
// a caller who stops reading ends as a lost carrier instead of holding the
// node. Each give-up leaves a line in the run log saying why. Installed as
// the line's send stall check when the port opens.
bool SendStalledTooLong(int64_t stalled_ms);
