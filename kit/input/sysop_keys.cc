// The sysop keys as a table of (key code, action).
#include "kit/input/sysop_keys.h"

#include "dropfiles/caller_record.h"
#include "kit/output/exit_door.h"
#include "kit/output/status_line.h"
#include "kit/state/call_state.h"

namespace {

void AdjustTime(int minutes) {
  Caller.SysopTimeAdjust = static_cast<int16_t>(Caller.SysopTimeAdjust + minutes);
  DrawStatusLine();
}

void AdjustLevel(int step) {
  Caller.SecurityLevel += step;
  DrawStatusLine();
}

// -1 becomes 0, anything else -1; the help line then shows the new state.
void Toggle(int16_t& flag) {
  flag = flag == -1 ? 0 : -1;
  Status.HelpShown = false;
  DrawHelpLine();
}

// PCBoard's next-event flag: "X" or "N", a blank when pressed again.
void ToggleSysopFlag(const char* letter) {
  if (Caller.DropFileType != 1 && Caller.DropFileType != 2) return;
  Caller.SysopFlag = Caller.SysopFlag == letter ? " " : letter;
  if (Caller.LocalDisplay) DrawStatusLine();
}

void StartChat() {
  if (!Call.ChatActive) SysopChat();
}

struct SysopKeyAction {
  int code;
  void (*action)();
};

constexpr SysopKeyAction kSysopKeys[] = {
    {key::kUp, [] { AdjustTime(-5); }},
    {key::kDown, [] { AdjustTime(5); }},
    {key::kRight, [] { AdjustLevel(1); }},
    {key::kLeft, [] { AdjustLevel(-1); }},
    {key::kHome, [] { DrawHelpLine(); }},
    {key::kF3, [] { Toggle(Caller.PrinterOn); }},
    {key::kF4, [] { Toggle(Caller.PageBell); }},
    {key::kF7, [] { Toggle(Caller.CallerAlarm); }},
    {key::kF5, [] { DosShell(); }},
    {key::kF8, [] { ExitDoor("Y"); }},
    {key::kF9, [] { SwitchLocalDisplay(); }},
    {key::kF10, [] { StartChat(); }},
    {key::kAltX, [] { ToggleSysopFlag("X"); }},
    {key::kAltN, [] { ToggleSysopFlag("N"); }},
};

}  // namespace

void SysopKey(int keyCode) {
  for (const auto& k : kSysopKeys)
    if (k.code == keyCode) {
      k.action();
      return;
    }
}
