#pragma once
// The limits every input pass enforces.
#include <cstdint>

#include "kit/input/call_limits.h"

// The inactivity limit, the time limit and the idle-window port refresh.
// Sets a `lastActivity` below 1 to ClockSeconds.
void TimeCheck(int32_t& lastActivity);
