/*
 * Draws banner text by turning each set bit of a glyph row into one screen cell.
 */
#include "kit/screen/big_text.h"

#include "kit/screen/big_font.h"
#include "kit/screen/local_screen.h"

void BigText(std::string_view text, std::string_view fill, int row, int column, int attribute) {
  const uint8_t ch = fill.empty() ? 219 : static_cast<uint8_t>(fill[0]);
  const uint8_t attr = static_cast<uint8_t>(attribute);
  for (int fontRow = 0; fontRow < 8; ++fontRow) {
    const int r = row + fontRow;
    if (r < 1 || r > kScreenRows) continue;
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t bits = BigFontGlyph(static_cast<unsigned char>(text[i]))[fontRow];
      for (int bit = 0; bit < 8; ++bit) {
        const int c = column + static_cast<int>(i) * 8 + bit;
        // Clear bits leave the cell as it was, and cells off the screen are skipped. From column
        // 1, the second letter starts at 1 + 8 = 9.
        if ((bits & (0x80 >> bit)) && c >= 1 && c <= kScreenColumns)
          Screen().PutCell(r, c, ch, attr);
      }
    }
  }
}
