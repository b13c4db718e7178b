#pragma once
// The limits of a call that more than the input loop applies.
#include <cstdint>

// The inactivity limit in seconds.
constexpr int32_t kInactivityLimit = 300;
