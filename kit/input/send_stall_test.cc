#include "kit/input/send_stall.h"

#include "kit/input/call_limits.h"
#include "kit/output/status_line.h"
#include "testsupport/kit_test_fixture.h"

namespace {

class SendStallTest : public KitTest {};

TEST_F(SendStallTest, GivesUpAtTheInactivityLimitOrWhenTimeIsUp) {
  struct Case {
    int64_t stalled_ms;
    int minutes_left;
    bool give_up;
  };
  const Case cases[] = {
      {0, 60, false},
      {kInactivityLimit * 1000 - 1, 60, false},
      {kInactivityLimit * 1000, 60, true},
      {0, 1, true},  // the time limit would end the call at the next pass
      {0, 2, false},
  };
  for (const Case& c : cases) {
    Status.DoorStartMinute = 21 * 60 + 4;  // the fixture's clock: no minutes used
    Caller.TimeLeftMinutes = static_cast<int16_t>(c.minutes_left);
    EXPECT_EQ(SendStalledTooLong(c.stalled_ms), c.give_up) << c.stalled_ms << " " << c.minutes_left;
  }
}

}  // namespace
