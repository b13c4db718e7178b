// F10: sysop and caller type into one shared screen; the chat's minutes are
// given back to the caller, and the interrupted prompt carries on after it.
#include <cstdio>
#include <string>

#include "dropfiles/caller_record.h"
#include "kit/input/input.h"
#include "kit/input/press_enter.h"
#include "kit/input/sysop_keys.h"
#include "kit/output/clear_screen.h"
#include "kit/output/interrupted_prompt.h"
#include "kit/output/new_lines.h"
#include "kit/output/show_text.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"
#include "platform/clock.h"

namespace {

std::string HourMinute(const DateTime& t) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  return text;
}

int MinuteOfDay(const DateTime& t) { return t.hour * 60 + t.minute; }

}  // namespace

void SysopChat() {
  // The chat needs the local screen, so display is forced on and the old setting put back
  // afterwards.
  const int16_t display_before = Caller.LocalDisplay;
  Caller.LocalDisplay = -1;
  // Must come before the screen is cleared and GetInput reuses InputText.
  const InterruptedPrompt interrupted = SavePrompt();

  ClearScreen(0);
  DateTime start = Now();
  ShowText("Sysop CHAT active at " + HourMinute(start), 15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  Call.ChatActive = true;
  Output.CurrentRow = 3;
  Output.CurrentColumn = 1;

  for (;;) {
    Screen().SetCursor(Output.CurrentRow, Output.CurrentColumn);
    // GetInput hands back ESC when the sysop ends the chat; other returns start another round at
    // the current cursor.
    if (InputText == "\x1b") break;
    GetInput(0, 0, 10, 0, 1, "", 11, 0, 0, 0, 1);
  }

  // Otherwise the ESC would remain as an answer.
  InputText.clear();
  NewLines(2);
  DateTime end = Now();
  ShowText("Sysop CHAT ended at " + HourMinute(end), 15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  int minutes = MinuteOfDay(end) - MinuteOfDay(start);
  // From 23:50 to 00:10 the difference is 10 - 1430 = -1420; adding 1440 gives 20 minutes.
  if (minutes < 0) minutes += 1440;  // the chat ran past midnight
  Caller.SysopTimeAdjust = static_cast<int16_t>(Caller.SysopTimeAdjust - minutes);
  DrawStatusLine();
  Call.ChatActive = false;

  Caller.LocalDisplay = display_before;
  // With display off before, the chat must not stay on the sysop's screen.
  if (display_before == 0) Screen().ClearAll(0x07);

  PressEnter();
  ResumePrompt(interrupted);
}
