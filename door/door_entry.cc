#include "door/door_entry.h"

#include "door/main_menu.h"
#include "door/title_screen.h"
#include "dropfiles/caller_record.h"
#include "kit/call/startup.h"
#include "kit/call/sysop_terminal_choice.h"
#include "kit/input/detect_ansi.h"
#include "kit/input/flush_input.h"
#include "kit/input/press_enter.h"
#include "kit/output/clear_screen.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "kit/state/command_line.h"
#include "kit/state/kit_state.h"

void SetDoorIdentity() {
  DoorName = "Quorvex's Zarkane ";
  DoorVersion = "6.0.0";
}

void RunDoorCall(const std::string& commandLine) {
  SetDoorIdentity();
  ReadCommandLine(commandLine);
  AttachSysopTerminalUnlessLine(Call.FossilMode != 0);
  Screen().ClearAll(0x07);
  StartUp(commandLine);
  LetGoOfCallersLine();
  FlushInput(0);
  DetectAnsi();
  if (Caller.AnsiGraphics) Caller.ColourAllowed = -1;
  ClearScreen(0);
  ShowTitleScreen();
  PressEnter();
  MainMenu();
}
