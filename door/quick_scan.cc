/*
 * Lists the whole database in pages, using ForEachRecord with a callback that prints one line per
 * record and ends the pass by returning false. The line counter and the stopped flag live outside
 * the callback, so they last from record to record.
 */
#include "door/quick_scan.h"

#include <string>

#include "door/current_record.h"
#include "door/print_text.h"
#include "door/quickscan_line.h"
#include "door/screen_helpers.h"
#include "kit/input/press_enter.h"
#include "kit/output/clear_screen.h"
#include "kit/output/new_lines.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"
#include "records/record_file.h"

namespace {

constexpr int kLinesPerPage = 16;

void PageHeader() {
  const std::string rule(80, '\xC4');
  ClearScreen(0);
  PrintText(1, " *-- QuickScan UFO Database.");
  NewLines(1);
  PrintText(8, rule);
  PrintText(13, "   STATE           DATE        CLASS.      SHAPE OF UFO");
  PrintText(8, rule);
  NewLines(1);
}

}  // namespace

void QuickScan() {
  PageHeader();
  // Counts from 1 and is raised after printing, so the sixteenth record makes it 17 and brings the
  // prompt.
  int line = 1;
  bool stopped = false;
  ForEachRecord(kDatabaseName, [&](int32_t, const SightingRecord& record) {
    CurrentRecord = record;
    PrintText(11, QuickScanLine(record));
    ++line;
    // Checked after every record, the last one too.
    if (line > kLinesPerPage) {
      PromptText(3, " More : [^Y^]es or [^N^]o - ");
      AskAnswer(1);
      // Any answer but N goes on, an empty one included.
      if (UpperAscii(InputText) == "N") {
        stopped = true;
        return false;
      }
      line = 1;
      PageHeader();
    }
    return true;
  });
  // After an N the caller has already answered a prompt, so no second pause follows.
  if (!stopped) PressEnter();
}
