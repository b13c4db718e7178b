/*
 * Prints and asks through shared globals: a feature fills LineText, may set StayOnLine, then calls
 * PrintLine, which hands both to ShowText. PrintBar goes through the same buffer, so it replaces
 * the text held there and its first row uses up a pending StayOnLine.
 */
#include "door/screen_helpers.h"

#include "dropfiles/caller_record.h"
#include "kit/input/input.h"
#include "kit/output/show_text.h"
#include "platform/error.h"

std::string LineText;
bool StayOnLine = false;

void PrintLine(int colour) {
  // There is no helper for black: a black line on black is a mistake.
  if (colour < 1 || colour > 15) RaiseError(err::kIllegalFunctionCall, 0, "PrintLine colour");
  int line_end = StayOnLine ? 0 : 1;
  // Reset once read, so the request cannot carry over to a later line.
  StayOnLine = false;
  ShowText(LineText, colour, 0, 0, 0, 0, 0, line_end, 0, 0, 1);
}

void PrintBar() {
  if (Caller.AnsiGraphics != -1) return;
  struct Row { char glyph; int colour; };
  constexpr Row kRows[] = {{'\xdc', 8}, {'\xdb', 7}, {'\xdf', 8}};
  for (const auto& row : kRows) {
    LineText.assign(80, row.glyph);
    PrintLine(row.colour);
  }
}

void AskAnswer(int n) { GetInput(n, 180, 14, 1, 1, " ", 0, 0, 0, 0, 1); }

void ResetScreenHelpers() {
  LineText.clear();
  StayOnLine = false;
}
