#include "door/door_entry.h"

#include "door/main_menu.h"
#include "door/program_mode.h"
#include "door/title_screen.h"
#include "dropfiles/caller_record.h"
#include "kit/call/local_console.h"
#include "kit/call/startup.h"
#include "kit/input/detect_ansi.h"
#include "kit/input/flush_input.h"
#include "kit/input/press_enter.h"
#include "kit/output/caller_rows.h"
#include "kit/output/clear_screen.h"
#include "kit/screen/monitor_server.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "kit/state/call_arguments.h"
#include "kit/state/kit_state.h"

void SetDoorIdentity() {
  DoorName = "Quorvex's Zarkane ";
  DoorVersion = kDoorVersion;
}

void RunDoorCall(const std::string& commandLine) {
  SetDoorIdentity();
  ReadCallArguments(commandLine);
  AttachLocalConsole(Call.FossilMode != 0);
  Screen().ClearAll(0x07);
  StartUp(commandLine);
  // Whether or not the sysop's terminal is here, the sysop can watch the
  // node from anywhere (zarkane MONITOR); a local call is the sysop's own.
  if (!LocalCommandLine()) ListenForMonitors(Caller.NodeNumber);
  LetGoOfCallersLine();
  FlushInput(0);
  DetectAnsi();
  if (Caller.AnsiGraphics) Caller.ColourAllowed = -1;
  HoldCallersRows();
  ClearScreen(0);
  SetMonitorPlace("title screen");
  ShowTitleScreen();
  PressEnter();
  MainMenu();
}
