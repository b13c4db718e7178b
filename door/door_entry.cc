#include "door/door_entry.h"

#include "door/main_menu.h"
#include "door/title_screen.h"
#include "dropfiles/caller_record.h"
#include "kit/call_state.h"
#include "kit/command_line.h"
#include "kit/input.h"
#include "kit/kit_state.h"
#include "kit/local_console.h"
#include "kit/local_screen.h"
#include "kit/output.h"
#include "kit/startup.h"

void SetDoorIdentity() {
  DoorName = "Quorvex's Zarkane ";
  DoorVersion = "6.0.0";
}

void RunDoorCall(const std::string& commandLine) {
  SetDoorIdentity();
  ReadCommandLine(commandLine);
  AttachLocalConsole(Call.FossilMode != 0);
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
