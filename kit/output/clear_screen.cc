/*
 * Resets the recorded output position to row 1, column 1, then clears the caller's screen and the
 * local one, each only when in use. Without ANSI the caller gets a form feed instead of the colour
 * and erase sequence.
 */
#include "kit/output/clear_screen.h"

#include "dropfiles/caller_record.h"
#include "kit/line/remote.h"
#include "kit/output/ansi_colour.h"
#include "kit/output/status_line.h"
#include "kit/screen/attribute.h"
#include "kit/screen/local_screen.h"
#include "kit/state/kit_state.h"

namespace {

// Colour numbers 8-31 stand for the background of their group of eight;
// anything else clears to black.
int FoldBackground(int background) {
  if (background < 0 || background >= 32) return 0;
  // Background 12, for example, becomes 4.
  return background % 8;
}

}  // namespace

void ClearScreen(int background) {
  Output.CurrentRow = 1;
  Output.CurrentColumn = 1;
  const int bg = FoldBackground(background);
  // The colour goes first because many terminals fill erased cells with the current background.
  const std::string sequence = AnsiColour(15, bg) + "\x1b[2J";

  if (Caller.LocalMode == 0) RemoteSend(Caller.AnsiGraphics != 0 ? sequence : "\f");
  if (Caller.LocalDisplay != 0) {
    Screen().SetCursor(1, 1);
    if (Caller.AnsiGraphics != 0)
      Screen().Write(sequence);
    else
      Screen().ClearWindow(static_cast<uint8_t>(MakeAttribute(15, bg)));
    DrawStatusLine();
  }
}
