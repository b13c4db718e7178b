#include "kit/output/screen_save.h"

#include <string>

#include "kit/output/clear_screen.h"
#include "kit/output/show_text.h"
#include "kit/screen/local_screen.h"

void SaveScreen(ScreenBuffer& buffer, int /*page*/, int /*fast*/) {
  const auto cells = Screen().Cells();
  for (size_t i = 0; i < buffer.size(); ++i)
    buffer[i] = static_cast<uint16_t>(cells[i].ch | (cells[i].attr << 8));
}

namespace {

struct CellColours {
  int fg, bg, blink;
  bool operator==(const CellColours&) const = default;
};

CellColours ColoursOf(uint16_t word) {
  const int attr = word >> 8;
  return {attr & 15, (attr >> 4) & 7, (attr & 0x80) ? 1 : 0};
}

void ShowPiece(const std::string& text, const CellColours& c, int lineEnd) {
  ShowText(text, c.fg, c.bg, c.blink, 0, 0, 0, lineEnd, 0, 0, 0);
}

}  // namespace

// Rebuilds the text window on both screens in runs of one colour, so the
// caller gets the same picture; the status rows are left to the status line.
void RestoreScreen(const ScreenBuffer& buffer) {
  ClearScreen(0);
  CellColours previous = ColoursOf(buffer[0]);
  for (int row = 0; row < kWindowRows; ++row) {
    std::string gathered;
    for (int column = 0; column < kScreenColumns; ++column) {
      const uint16_t word = buffer[static_cast<size_t>(row * kScreenColumns + column)];
      const CellColours colours = ColoursOf(word);
      const char ch = static_cast<char>(word & 0xFF);
      if (colours == previous) {
        gathered += ch;
        continue;
      }
      ShowPiece(gathered, previous, 0);
      ShowPiece(std::string(1, ch), colours, 0);
      gathered.clear();
      previous = colours;
    }
    ShowPiece(gathered, previous, row < kWindowRows - 1 ? 1 : 0);
  }
}
