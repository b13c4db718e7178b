#pragma once
// Waiting for a caller's line to take bytes again, the same for every kind
// of line: until it is writable, until it is found gone (a hang-up, an
// error, the modem's carrier, a caller who has taken nothing for as long as
// the stall check allows), or until a carrier loss was raised elsewhere.
#include <cstdint>
#include <functional>

// True when the line takes bytes again. False when it is gone (then
// `mark_gone` runs) or a carrier loss was raised already (nothing more to
// send). `stalled_from` is the MonotonicMilliseconds of the last byte the
// line took; `dropped` tells whether the line's own carrier dropped (may be
// empty).
bool WaitUntilWritable(int fd, int64_t stalled_from, const std::function<bool()>& dropped,
                       const std::function<void()>& mark_gone);
