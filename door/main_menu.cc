/*
 * Each cycle draws the menu file and the status line, reads an answer into the shared InputText
 * and looks its letter up in a table of functions. A feature ends by returning, which brings the
 * endless loop back to a fresh menu. Q leaves through ExitDoor instead. Caller.AnsiGraphics picks
 * both the menu file and the way of asking.
 */
#include "door/main_menu.h"

#include "door/add_sighting.h"
#include "door/download_library.h"
#include "door/global_search.h"
#include "door/information_files.h"
#include "door/journal.h"
#include "door/listing_download.h"
#include "door/percentage_statistics.h"
#include "door/quick_scan.h"
#include "door/read_sightings.h"

#include <cstdio>
#include <string>
#include <vector>

#include "door/number_text.h"
#include "door/screen_helpers.h"
#include "dropfiles/caller_record.h"
#include "kit/input/input.h"
#include "kit/input/show_file.h"
#include "kit/output/clear_screen.h"
#include "kit/output/exit_door.h"
#include "kit/output/show_text.h"
#include "kit/screen/monitor_server.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"
#include "platform/clock.h"

namespace {

// The features behind the letters; a letter not listed shows the menu again.
const std::vector<MenuLetter> kMenuLetters = {
    {'A', AddSighting, "adding a sighting"},
    {'B', ReadSightings, "reading sightings"},
    {'C', QuickScan, "QuickScan listing"},
    {'D', GlobalSearch, "global search"},
    {'E', PercentageStatistics, "percentage statistics"},
    {'F', ListingDownload, "listing download"},
    {'G', InformationFiles, "information files"},
    {'U', Journal, "journal"},
    {'X', DownloadLibrary, "download library"},
};
}  // namespace

std::string MenuStatusText() {
  // The clock is read once, so date and time cannot fall on different sides of midnight.
  DateTime now = Now();
  return "`Node Number :` " + WholeNumberText(Caller.NodeNumber) + " `Date :` " + TwoDigits(now.month) + "-" +
         TwoDigits(now.day) + "-" + std::to_string(now.year) + "` Time :` " + TwoDigits(now.hour) + ":" +
         TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

void QuitToBbs() {
  // The clear comes before AnsiGraphics is zeroed, so an ANSI caller still gets the clear
  // sequence.
  ClearScreen(0);
  // The farewell goes out plain; the BBS still gets the caller's setting.
  Caller.AnsiGraphicsBeforeQuit = Caller.AnsiGraphics;
  Caller.AnsiGraphics = 0;
  ExitDoor("Y");
}

void MainMenuCycle() {
  SetMonitorPlace("main menu");
  ShowFile(Caller.AnsiGraphics ? "main.ans" : "main.asc", 0, 0);
  ShowText(MenuStatusText(), 2, 0, 0, 0, 22, 1, 1, 1, 0, 1);
  // 180 is the wait in seconds; 10 and 33 are the prompt's row and column.
  if (Caller.AnsiGraphics) GetInput(1, 180, 0, 0, 1, "", 0, 0, 10, 33, 0);
  else AskAnswer(1);
  // An empty answer ends the cycle here, so [0] below has a character to read.
  if (InputText.size() != 1) return;
  const char letter = UpperAscii(InputText)[0];
  // QuitToBbs does not return, so Q needs no row in the table.
  if (letter == 'Q') QuitToBbs();
  for (const auto& entry : kMenuLetters)
    if (entry.letter == letter && entry.feature) {
      SetMonitorPlace(entry.place);
      entry.feature();
      return;
    }
}

void MainMenu() {
  for (;;) MainMenuCycle();
}
