// The limits every input pass enforces, and the port refresh of idle spells.
#include "kit/input/time_check.h"

#include <string>

#include "dropfiles/caller_record.h"
#include "kit/input/port_refresh.h"
#include "kit/output/exit_door.h"
#include "kit/output/kit_clock.h"
#include "kit/output/new_lines.h"
#include "kit/output/show_text.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"

namespace {

// "Keyboard timeout after 5.0 minutes . . ." for the 300-second limit.
std::string TimeoutMessage(int32_t limit) {
  // Integer division gives the whole minutes; for 300 that is 5 with no remainder, hence "5.0".
  int32_t minutes = limit / 60;
  int32_t hundredths = (limit % 60) * 100 / 60;
  return "Keyboard timeout after " + std::to_string(minutes) + "." + std::to_string(hundredths) +
         " minutes . . .";
}

// Both ends of each window count, so a pass need not hit one exact second: 50 and 55 are inside,
// 56 is not.
bool InIdleWindow(int32_t idle) { return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115); }

}  // namespace

void TimeCheck(int32_t& lastActivity) {
  // A fresh start counts as activity now, so the idle time begins near 0.
  if (lastActivity < 1) lastActivity = ClockSeconds();
  const int32_t idle = SecondsSince(lastActivity, ClockSeconds());
  // Exactly at the limit the call goes on; it ends one second later.
  if (idle > kInactivityLimit) {
    NewLines(2);
    ShowText(TimeoutMessage(kInactivityLimit), 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
    WaitSeconds(3);
    ExitDoor("Y");
  }
  if (Caller.TimeLeft < 2) {
    NewLines(1);
    ShowText("Sorry, but your time has expired!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
    ExitDoor("Y");
  }
  Screen().SetCursor(Output.CurrentRow, Output.CurrentColumn);
  // Both conditions must hold to skip the refresh; local mode with another connect speed still
  // gets it.
  const bool local_call = Caller.LocalMode && Caller.ConnectSpeed == "LOCAL";
  if (InIdleWindow(idle) && !local_call) RefreshPort();
}
