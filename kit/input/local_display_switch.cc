// F9: the sysop's screen goes dark (nothing is drawn locally, the status line
// included) or comes back with the status line; the text window refills.
#include "dropfiles/caller_record.h"
#include "kit/input/sysop_keys.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_screen.h"

void SwitchLocalDisplay() {
  if (Caller.LocalDisplay) {
    Caller.LocalDisplay = 0;
    Screen().SetTextAttribute(0x07);
    Screen().ClearAll(0x07);
    Screen().SetCursor(1, 1);
    Screen().SetCursorVisible(false);
    return;
  }
  Caller.LocalDisplay = -1;
  for (int row = 24; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) Screen().PutCell(row, column, ' ', 0x70);
  Screen().SetCursor(1, 1);
  Screen().SetCursorVisible(true);
  DrawStatusLine();
}
