/*
 * A single clock object keeps wall time and a monotonic count, and both move by the same amount.
 * Sleeps and waits return at once after advancing them.
 */
#include "testsupport/simulated_clock.h"

#include <utility>

namespace {

class Simulated : public ClockSource {
 public:
  DateTime Now() override { return now_; }
  int64_t MonotonicMilliseconds() override { return monotonic_; }
  void Sleep(int64_t ms) override { Advance(ms); }
  void WaitForInput(int64_t ms) override {
    // Time moves first, so the hook sees the clock as it stands at the end of the wait.
    Advance(ms);
    if (wait_hook) wait_hook();
  }

  void Start(const DateTime& start) {
    now_ = AddMilliseconds(start, 0);
    // The count restarts with each SetFakeClock, but a wait hook already set stays.
    monotonic_ = 1000000;
  }
  void Advance(int64_t ms) {
    now_ = AddMilliseconds(now_, ms);
    monotonic_ += ms;
  }

  std::function<void()> wait_hook;

 private:
  DateTime now_;
  int64_t monotonic_ = 1000000;
};

Simulated simulated;

}  // namespace

void SetFakeClock(const DateTime& start) {
  simulated.Start(start);
  SetClockSource(&simulated);
}

void AdvanceFakeClock(int64_t ms) { simulated.Advance(ms); }

void ClearFakeClock() {
  SetClockSource(nullptr);
  simulated.wait_hook = nullptr;
}

void SetFakeWaitHook(std::function<void()> hook) { simulated.wait_hook = std::move(hook); }
