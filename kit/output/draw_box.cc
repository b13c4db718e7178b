#include "kit/output/draw_box.h"

#include <string>

#include "kit/output/show_text.h"
#include "kit/screen/attribute.h"
#include "kit/screen/local_screen.h"
#include "kit/state/kit_state.h"

namespace {

struct FrameStyle {
  unsigned char topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal, titleLeft,
      titleRight;
};

// Styles 1-4 in code page 437; any other style is drawn with blanks.
constexpr FrameStyle kStyles[] = {
    {218, 191, 192, 217, 179, 196, 180, 195},  // single lines
    {201, 187, 200, 188, 186, 205, 181, 198},  // double lines
    {214, 183, 211, 189, 186, 196, 180, 195},  // double verticals, single horizontals
    {213, 184, 212, 190, 179, 205, 181, 198},  // single verticals, double horizontals
};
constexpr FrameStyle kBlankStyle = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

const FrameStyle& StyleFor(int style) {
  return (style >= 1 && style <= 4) ? kStyles[style - 1] : kBlankStyle;
}

std::string Repeat(unsigned char c, int n) {
  return n > 0 ? std::string(static_cast<size_t>(n), static_cast<char>(c)) : std::string();
}

std::string Char(unsigned char c) { return std::string(1, static_cast<char>(c)); }

void Show(const std::string& text, int fg, int bg, int row, int column) {
  ShowText(text, fg, bg, 0, 0, row, column, 0, 0, 0, 0);
}

// Shows the cells from `first` to `last` of `row` again, darkened: each
// cell's light foreground becomes its dark one, anything else dark grey. The
// whole segment takes the shadow colour of its last cell. Cells off the
// screen are skipped, and so are rows 24-25, which belong to the status line.
void Shadow(int row, int first, int last, int shadowBg) {
  if (row < 1 || row > kWindowRows) return;
  if (last > kScreenColumns) last = kScreenColumns;
  if (first < 1) first = 1;
  if (first > last) return;
  std::string text;
  int fg = 8;
  for (int column = first; column <= last; ++column) {
    Cell cell = Screen().GetCell(row, column);
    text += static_cast<char>(cell.ch);
    int cellFg = cell.attr & 15;
    fg = (cellFg >= 9 && cellFg <= 15) ? cellFg - 8 : 8;
  }
  Show(text, fg, shadowBg, row, first);
}

}  // namespace

void DrawBox(int top, int left, int bottom, int right, int style, int frameFg, int frameBg,
             int fillFg, int fillBg, int fillChar, int shadowBg, std::string_view title,
             int titleFg, int titleBg) {
  const FrameStyle& f = StyleFor(style);
  const int width = right - left - 1;
  const bool filled = fillFg != 0 || fillBg != 0;
  const bool shadowed = static_cast<unsigned>(shadowBg) <= 7;
  if (static_cast<int>(title.size()) > width - 4) title = {};

  if (!title.empty()) {
    const std::string padded = " " + std::string(title) + " ";
    const int rest = width - static_cast<int>(padded.size());
    const int run = rest / 2 - 1;
    Show(Char(f.topLeft) + Repeat(f.horizontal, run) + Char(f.titleLeft), frameFg, frameBg, top,
         left);
    ShowText(padded, titleFg, titleBg, 0, 0, top, 0, 0, 0, 0, 0);
    Show(Char(f.titleRight) + Repeat(f.horizontal, rest % 2 ? run + 1 : run) + Char(f.topRight),
         frameFg, frameBg, 0, 0);
  } else {
    Show(Char(f.topLeft) + Repeat(f.horizontal, width) + Char(f.topRight), frameFg, frameBg, top,
         left);
  }

  for (int row = top + 1; row <= bottom - 1; ++row) {
    Show(Char(f.vertical), frameFg, frameBg, row, left);
    if (filled) Show(Repeat(static_cast<unsigned char>(fillChar), width), fillFg, fillBg, 0, 0);
    Show(Char(f.vertical), frameFg, frameBg, row, right);
    if (shadowed) Shadow(row, right + 1, right + 2, shadowBg);
  }

  Show(Char(f.bottomLeft) + Repeat(f.horizontal, width) + Char(f.bottomRight), frameFg, frameBg,
       bottom, left);
  if (shadowed) {
    Shadow(bottom, right + 1, right + 2, shadowBg);
    Shadow(bottom + 1, left + 2, right + 2, shadowBg);
  }

  if (filled) Screen().SetTextAttribute(static_cast<uint8_t>(MakeAttribute(fillFg, fillBg)));
}
