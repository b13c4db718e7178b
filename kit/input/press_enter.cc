// The two "press ENTER" prompts of the kit; they wait without a time-out.
#include "kit/input/press_enter.h"

#include <string>

#include "dropfiles/caller_record.h"
#include "kit/input/input.h"
#include "kit/output/clear_to_eol.h"
#include "kit/output/new_lines.h"
#include "kit/output/show_text.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"

namespace {

struct Position {
  int16_t row, column;
};

Position Remember() { return {Output.CurrentRow, Output.CurrentColumn}; }

void RestoreAfterPrompt(Position p) {
  ClearToEol(23, 1, 0);
  Output.CurrentRow = p.row;
  Output.CurrentColumn = p.column;
  ShowText("", 15, 0, 0, 0, p.row, p.column, 0, 0, 0, 0);
}

// The two prompts differ in their texts, what they clear first and the
// answer they take.
struct ContinuePrompt {
  bool clear_row_first;   // clear row 23 before remembering the position
  bool clear_before_ansi;  // clear row 23 just before the ANSI prompt
  const char* ansi;
  std::string plain;
  int plain_line_end;
  int max_length, echo_fg, auto_return;
};

void Continue(const ContinuePrompt& p) {
  if (Output.CurrentRow == 23) NewLines(1);
  else if (p.clear_row_first) ClearToEol(23, 1, 0);
  Position remembered = Remember();
  if (Caller.AnsiGraphics) {
    if (p.clear_before_ansi) ClearToEol(23, 1, 0);
    ShowText(p.ansi, 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  } else {
    if (Output.CurrentRow < 23) NewLines(1);
    ShowText(p.plain, 15, 0, 0, 0, 0, 0, p.plain_line_end, 0, 0, 0);
  }
  Call.SkipLineEnd = true;
  GetInput(p.max_length, 0, p.echo_fg, 0, p.auto_return, "", 11, 0, 0, 0, 0);
  if (Caller.AnsiGraphics) RestoreAfterPrompt(remembered);
}

}  // namespace

// Up to 80 unseen characters; only ENTER continues.
void PressEnter() {
  Continue({false, true, " Press (%}ENTER}) to Continue ",
            std::string(27, ' ') + " Press (ENTER) to Continue ", 0, 80, 0, 0});
}

// Any one key (or ENTER alone) continues; the caller looks at InputText.
void PressEnterOrExit() {
  Continue({true, false, " Press (%}ENTER}) to Continue or (%}E}) to Exit ",
            std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", 1, 1, 10, 1});
}
