/*
 * Blanks a row from a given column to its end on the local screen and for an ANSI caller, then
 * sends both cursors to the tracked output position.
 */
#include "kit/output/clear_to_eol.h"

#include "dropfiles/caller_record.h"
#include "kit/line/remote.h"
#include "kit/output/ansi_colour.h"
#include "kit/output/show_text.h"
#include "kit/screen/local_screen.h"
#include "kit/state/kit_state.h"

void ClearToEol(int row, int column, int background) {
  if (row < 1 || row > kWindowRows || column < 1 || column > kScreenColumns) return;
  // The colour goes ahead of the erase because the erased cells take the background then in force.
  const std::string sequence = AnsiColour(15, background) + "\x1b[0K";

  if (Caller.LocalDisplay != 0) {
    Screen().SetCursor(row, column);
    Screen().Write(sequence);
  }
  if (Caller.LocalMode == 0 && Caller.AnsiGraphics != 0) {
    // An empty text positions the caller's cursor where the clearing starts.
    ShowText("", 0, 0, 0, 0, row, column, 0, 0, 0, 0);
    RemoteSend(sequence);
  }
  ShowText("", 0, 0, 0, 0, Output.CurrentRow, Output.CurrentColumn, 0, 0, 0, 0);
  if (Caller.LocalDisplay != 0) Screen().SetCursor(Output.CurrentRow, Output.CurrentColumn);
}
