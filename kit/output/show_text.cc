/*
 * Renders one piece of text and gives the same string to the local screen and the caller, so the
 * two pictures agree. The position kept in Output links the calls: a row or column of 0 continues
 * where the last call stopped. The case is changed before the markup is rendered, and the length
 * of the plain copy drives centring and the new column.
 */
#include "kit/output/show_text.h"

#include <algorithm>
#include <cctype>

#include "dropfiles/caller_record.h"
#include "kit/line/remote.h"
#include "kit/output/ansi_colour.h"
#include "kit/output/colour_markup.h"
#include "kit/output/new_lines.h"
#include "kit/screen/local_screen.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"

namespace {

std::string ApplyCase(std::string_view text, int caseMode) {
  if (caseMode == 1) return UpperAscii(text);
  if (caseMode == -1) return LowerAscii(text);
  return std::string(text);
}

std::string Position(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f";
}

}  // namespace

void ShowText(std::string_view text, int fg, int bg, int blink, int beep, int row, int column,
              int lineEnd, int centre, int caseMode, int markup) {
  // Clamped before narrowing: 40000 becomes 32767 and later row 23, where a plain cast would wrap
  // to a negative number and end up as row 1.
  if (row != 0) Output.CurrentRow = static_cast<int16_t>(std::clamp(row, -32768, 32767));
  if (column != 0) Output.CurrentColumn = static_cast<int16_t>(std::clamp(column, -32768, 32767));

  MarkedText marked = RenderMarkup(ApplyCase(text, caseMode), fg, bg, blink != 0, markup != 0);
  const int length = static_cast<int>(std::min<size_t>(marked.plain.size(), 32767));

  Output.CurrentRow = static_cast<int16_t>(std::clamp<int>(Output.CurrentRow, 1, kWindowRows));
  Output.CurrentColumn =
      static_cast<int16_t>(std::clamp<int>(Output.CurrentColumn, 1, kScreenColumns));
  if (centre == 1 && length <= kScreenColumns) {
    // 10 characters leave n = 70 and start at column 35; 79 or 80 characters start at column 1.
    int n = kScreenColumns - length;
    Output.CurrentColumn = static_cast<int16_t>(n > 1 ? n / 2 : 1);
  }

  std::string output;
  if (Caller.AnsiGraphics != 0) {
    output = Position(Output.CurrentRow, Output.CurrentColumn);
    output += Caller.ColourAllowed != 0 ? marked.coloured : marked.plain;
    output += kAnsiReset;
  } else {
    output = marked.plain;
  }

  if (Caller.LocalDisplay != 0) {
    Screen().SetCursor(Output.CurrentRow, Output.CurrentColumn);
    Screen().Write(output);
  }
  if (Caller.LocalMode == 0) {
    // Added after the local write, so only the caller hears it.
    if (beep != 0) output += '\a';
    RemoteSend(output);
  }

  // Five characters from column 79 would give 84 and are held at 80; the row does not advance.
  Output.CurrentColumn =
      static_cast<int16_t>(std::min(Output.CurrentColumn + length, kScreenColumns));
  if (lineEnd != 0) NewLines(1);
  // No colour leaks from one call into the next.
  Screen().SetTextAttribute(0x0F);
}
