#pragma once
// A simulated clock for tests, installed behind the platform clock's source:
// it starts at a chosen time and moves only by the program's sleeps and
// waits and by AdvanceFakeClock.
#include <cstdint>
#include <functional>

#include "platform/clock.h"

void SetFakeClock(const DateTime& start);
void AdvanceFakeClock(int64_t ms);
// The system clock again (and the wait hook removed).
void ClearFakeClock();

// Runs after every input wait the simulated clock passes, so a test can make
// input arrive at a chosen time. nullptr removes it.
void SetFakeWaitHook(std::function<void()> hook);
