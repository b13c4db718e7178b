// The two "press ENTER" prompts of the kit; they wait without a time-out.
#include <string>

#include "dropfiles/caller_record.h"
#include "kit/call_state.h"
#include "kit/input.h"
#include "kit/kit_state.h"
#include "kit/output.h"

namespace {

struct Position {
  int16_t row, column;
};

Position Remember() { return {Output.CurrentRow, Output.CurrentColumn}; }

// Wipes the prompt from row 23 and puts the output position back, so later text continues where it
// stood before the prompt.
void RestoreAfterPrompt(Position p) {
  ClearToEol(23, 1, 0);
  Output.CurrentRow = p.row;
  Output.CurrentColumn = p.column;
  ShowText("", 15, 0, 0, 0, p.row, p.column, 0, 0, 0, 0);
}

}  // namespace

void PressEnter() {
  // Moves output off row 23 before the position is remembered, because the prompt overwrites that
  // row.
  if (Output.CurrentRow == 23) NewLines(1);
  Position remembered = Remember();
  if (Caller.AnsiGraphics) {
    ClearToEol(23, 1, 0);
    ShowText(" Press (%}ENTER}) to Continue ", 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  } else {
    if (Output.CurrentRow < 23) NewLines(1);
    // Without ANSI the prompt cannot be placed on a row, so it follows the output and is indented
    // with blanks.
    ShowText(std::string(27, ' ') + " Press (ENTER) to Continue ", 15, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  Call.SkipLineEnd = true;
  GetInput(80, 0, 0, 0, 0, "", 11, 0, 0, 0, 0);
  if (Caller.AnsiGraphics) RestoreAfterPrompt(remembered);
}

// Returns nothing and does not look at the answer itself.
void PressEnterOrExit() {
  if (Output.CurrentRow == 23) NewLines(1);
  else ClearToEol(23, 1, 0);
  Position remembered = Remember();
  if (Caller.AnsiGraphics) {
    ShowText(" Press (%}ENTER}) to Continue or (%}E}) to Exit ", 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  } else {
    if (Output.CurrentRow < 23) NewLines(1);
    // 20 blanks centre the 40 characters in 80 columns.
    ShowText(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", 15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  }
  Call.SkipLineEnd = true;
  GetInput(1, 0, 10, 0, 1, "", 11, 0, 0, 0, 0);
  if (Caller.AnsiGraphics) RestoreAfterPrompt(remembered);
}
