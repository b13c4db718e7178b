/*
 * Ends the door's run. On the local command line it only shows a message on the sysop's screen;
 * otherwise mode "Y" adds a farewell, and then the drop file is written back. Both paths give back
 * the caller's rows, remove the port and end with status 0. That order matters, since nothing can
 * reach the caller once the port is gone.
 */
#include "kit/output/exit_door.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dropfiles/caller_conversions.h"
#include "dropfiles/caller_record.h"
#include "dropfiles/write_drop_file.h"
#include "kit/line/remote.h"
#include "kit/output/caller_rows.h"
#include "kit/output/kit_clock.h"
#include "kit/output/new_lines.h"
#include "kit/output/program_exit.h"
#include "kit/output/show_text.h"
#include "kit/screen/attribute.h"
#include "kit/screen/big_text.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_arguments.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"

namespace {

constexpr int kYellow = 14;
constexpr int kLightCyan = 11;
constexpr int kBrightWhite = 15;

// One farewell line: centred by ShowText for an ANSI caller, otherwise led
// by blanks computed from the text without its markers.
void FarewellLine(const std::string& marked, const std::string& plain, int fg, int line_end) {
  if (Caller.AnsiGraphics != 0) {
    ShowText(marked, fg, 0, 0, 0, 0, 0, line_end, 1, 0, 1);
  } else {
    ShowText(std::string(FarewellIndent(plain), ' ') + marked, fg, 0, 0, 0, 0, 0, line_end, 0, 0, 1);
  }
}

void Farewell() {
  NewLines(1);
  FarewellLine("Thank you for using ^" + DoorName + "^", "Thank you for using " + DoorName, kYellow, 1);
  NewLines(1);
  std::string system = TrimBlanks(Call.SystemName);
  FarewellLine("Please wait while |" + system + "| reloads.",
               "Please wait while " + system + " reloads.", kLightCyan, 0);
  // The system line was shown without a line end; this bright white blank supplies it.
  ShowText(" ", kBrightWhite, 0, 0, 0, 0, 0, 1, 0, 0, 0);
}

// A drop-file type nothing can write: shown to the sysop, then the door
// still ends normally.
void UnknownTypeBanner() {
  LocalScreen& screen = Screen();
  screen.Write("\a");
  screen.ClearAll(0x07);
  // Foreground 31 is 15 plus 16 for blink, so on background 4 the cells get attribute 0xCF.
  BigText("ERROR!", "#", 8, 20, MakeAttribute(31, 4));
  screen.SetCursor(20, 20);
  screen.Write("Error writing System File!!");
  WaitSeconds(4);
}

}  // namespace

int FarewellIndent(std::string_view plain) {
  // The cut to 78 keeps the result at 1 or more, so FarewellLine never asks for a negative number
  // of blanks.
  double length = static_cast<double>(std::min<size_t>(plain.size(), 78));
  return static_cast<int>(std::nearbyint((80.0 - length) / 2.0));
}

void ExitDoor(std::string_view mode) {
  if (LocalCommandLine()) {
    LocalScreen& screen = Screen();
    screen.Write("\r\nReturning you to DOS\r\n");
    screen.Present();
  } else {
    if (UpperAscii(mode) == "Y") Farewell();
    if (!WriteDropFile(Call.DropFilePath)) UnknownTypeBanner();
  }
  GiveBackCallersRows();
  if (Port()) InstallPort(nullptr);  // closes the caller's line
  EndProgram(0);
}
