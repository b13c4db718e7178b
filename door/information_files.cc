/*
 * Shows a menu of three reference screens and pages the chosen file to the caller, in the version
 * that Caller.AnsiGraphics selects. The menu comes back after each file, until an answer matches
 * no row of the table.
 */
#include "door/information_files.h"

#include <array>
#include <string>
#include <string_view>

#include "door/print_text.h"
#include "door/screen_helpers.h"
#include "dropfiles/caller_record.h"
#include "kit/input/press_enter.h"
#include "kit/input/show_file.h"
#include "kit/output/clear_screen.h"
#include "kit/output/new_lines.h"
#include "kit/state/kit_state.h"

namespace {

struct InformationFile {
  std::string_view choice;
  std::string_view ansi;
  std::string_view plain;
};

// The choices here must agree with the numbers in the menu text below, which is written out
// separately.
const std::array<InformationFile, 3> kFiles = {{
    {"1", "speiser.ans", "speiser.asc"},
    {"2", "hynek.ans", "hynek.asc"},
    {"3", "berliner.ans", "berliner.asc"},
}};

}  // namespace

void InformationFiles() {
  for (;;) {
    ClearScreen(0);
    PrintText(1, "*--- UFO Information Files....");
    NewLines(3);
    PrintText(9, "                  Select from Information Main Menu");
    NewLines(1);
    PrintText(3, "[^1^] Speiser UFO Ratings");
    PrintText(3, "[^2^] Hynek UFO Ratings");
    PrintText(3, "[^3^] Berliner UFO Ratings");
    PrintText(3, "[^4^] Quit");
    NewLines(2);
    PromptText(14, " Selection.....");
    AskAnswer(1);
    const InformationFile* chosen = nullptr;
    for (const InformationFile& f : kFiles) {
      if (InputText == f.choice) chosen = &f;
    }
    // Quit has no row of its own: 4 and every other answer that is not in the table end the loop
    // alike.
    if (chosen == nullptr) return;
    ShowPagedFile(std::string(Caller.AnsiGraphics ? chosen->ansi : chosen->plain), 0, 0);
    PressEnter();
  }
}
