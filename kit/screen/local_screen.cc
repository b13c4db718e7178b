#include "kit/screen/local_screen.h"

#include <algorithm>

#include "kit/screen/attribute.h"

namespace {

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kStartAttribute = 0x07;

// ANSI colour order (black red green yellow blue magenta cyan white) to the
// PC's (black blue green cyan red magenta brown grey): the same table.
constexpr const int* kAnsiToPc = kPcToAnsiColour;

int Index(int row, int column) { return (row - 1) * kScreenColumns + (column - 1); }

// The n-th parameter, or `fallback` when omitted or 0 (the driver's rule for
// counts and positions).
int CountParam(const int* params, int count, int n, int fallback) {
  return (n < count && params[n] > 0) ? params[n] : fallback;
}

// The n-th parameter with an omitted one read as 0 (selectors).
int SelectorParam(const int* params, int count, int n) {
  return (n < count && params[n] >= 0) ? params[n] : 0;
}

}  // namespace

LocalScreen::LocalScreen() { Reset(); }

LocalScreen& Screen() {
  static LocalScreen screen;
  return screen;
}

void LocalScreen::Reset() {
  cells_.fill(Cell{kBlank, kStartAttribute});
  cursor_row_ = cursor_column_ = 1;
  saved_row_ = saved_column_ = 1;
  cursor_visible_ = true;
  wrap_pending_ = false;
  wrap_enabled_ = true;
  attr_ = kStartAttribute;
  rendition_ = kStartAttribute;
  bells_ = 0;
  parser_.Reset();
}

void LocalScreen::Write(std::string_view bytes) {
  for (char c : bytes) parser_.Feed(static_cast<uint8_t>(c), *this);
}

void LocalScreen::SetCursor(int row, int column) {
  cursor_row_ = std::clamp(row, 1, kScreenRows);
  cursor_column_ = std::clamp(column, 1, kScreenColumns);
  wrap_pending_ = false;
}

void LocalScreen::PutCell(int row, int column, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  cells_[Index(row, column)] = Cell{ch, attr};
}

Cell LocalScreen::GetCell(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return Cell{};
  return cells_[Index(row, column)];
}

void LocalScreen::ClearWindow(uint8_t attr) {
  std::fill(cells_.begin(), cells_.begin() + kWindowRows * kScreenColumns, Cell{kBlank, attr});
  cursor_row_ = cursor_column_ = 1;
  wrap_pending_ = false;
}

void LocalScreen::ClearAll(uint8_t attr) {
  cells_.fill(Cell{kBlank, attr});
  cursor_row_ = cursor_column_ = 1;
  wrap_pending_ = false;
}

void LocalScreen::NewLine() {
  Control('\r');
  Control('\n');
}


// Console output belongs to the text window; a cursor left in the status
// area by a direct write is taken back to the window's last row first.
void LocalScreen::ClampIntoWindow() {
  if (cursor_row_ > kWindowRows) {
    cursor_row_ = kWindowRows;
    wrap_pending_ = false;
  }
}

void LocalScreen::ScrollWindowUp() {
  std::copy(cells_.begin() + kScreenColumns, cells_.begin() + kWindowRows * kScreenColumns,
            cells_.begin());
  std::fill(cells_.begin() + (kWindowRows - 1) * kScreenColumns,
            cells_.begin() + kWindowRows * kScreenColumns, Cell{kBlank, attr_});
}

void LocalScreen::EraseCells(int row, int first_column, int last_column) {
  for (int c = first_column; c <= last_column; ++c) cells_[Index(row, c)] = Cell{kBlank, attr_};
}

void LocalScreen::PutChar(uint8_t ch) {
  ClampIntoWindow();
  if (wrap_pending_) {
    wrap_pending_ = false;
    cursor_column_ = 1;
    if (cursor_row_ < kWindowRows) {
      ++cursor_row_;
    } else {
      ScrollWindowUp();
    }
  }
  cells_[Index(cursor_row_, cursor_column_)] = Cell{ch, attr_};
  if (cursor_column_ < kScreenColumns) {
    ++cursor_column_;
  } else if (wrap_enabled_) {
    // The line is full: the wrap happens with the next character, so a line
    // that exactly fills row 23 does not scroll the window by itself.
    wrap_pending_ = true;
  }
}

void LocalScreen::Print(uint8_t ch) { PutChar(ch); }

void LocalScreen::Control(uint8_t ch) {
  ClampIntoWindow();
  switch (ch) {
    case 7:
      ++bells_;
      return;
    case 8:
      wrap_pending_ = false;
      if (cursor_column_ > 1) --cursor_column_;
      return;
    case 9:
      wrap_pending_ = false;
      cursor_column_ = std::min(((cursor_column_ - 1) / 8 + 1) * 8 + 1, kScreenColumns);
      return;
    case 10:
      wrap_pending_ = false;
      if (cursor_row_ < kWindowRows) {
        ++cursor_row_;
      } else {
        ScrollWindowUp();
      }
      return;
    case 13:
      wrap_pending_ = false;
      cursor_column_ = 1;
      return;
    default:
      return;
  }
}

void LocalScreen::Sequence(char final, const int* params, int count, char marker) {
  if (marker != 0) {
    // Only the driver's line-wrap mode (ESC [ ? 7 h / l, also with '=').
    if ((marker == '?' || marker == '=') && (final == 'h' || final == 'l') &&
        SelectorParam(params, count, 0) == 7) {
      wrap_enabled_ = final == 'h';
      if (!wrap_enabled_) wrap_pending_ = false;
    }
    return;
  }
  ClampIntoWindow();
  switch (final) {
    case 'H':
    case 'f':
      cursor_row_ = std::min(CountParam(params, count, 0, 1), kWindowRows);
      cursor_column_ = std::min(CountParam(params, count, 1, 1), kScreenColumns);
      wrap_pending_ = false;
      return;
    case 'A':
      cursor_row_ = std::max(cursor_row_ - CountParam(params, count, 0, 1), 1);
      wrap_pending_ = false;
      return;
    case 'B':
      cursor_row_ = std::min(cursor_row_ + CountParam(params, count, 0, 1), kWindowRows);
      wrap_pending_ = false;
      return;
    case 'C':
      cursor_column_ = std::min(cursor_column_ + CountParam(params, count, 0, 1), kScreenColumns);
      wrap_pending_ = false;
      return;
    case 'D':
      cursor_column_ = std::max(cursor_column_ - CountParam(params, count, 0, 1), 1);
      wrap_pending_ = false;
      return;
    case 's':
      saved_row_ = cursor_row_;
      saved_column_ = cursor_column_;
      return;
    case 'u':
      cursor_row_ = std::min(saved_row_, kWindowRows);
      cursor_column_ = saved_column_;
      wrap_pending_ = false;
      return;
    case 'J':
      switch (SelectorParam(params, count, 0)) {
        case 0:  // cursor to the end of the window
          EraseCells(cursor_row_, cursor_column_, kScreenColumns);
          for (int r = cursor_row_ + 1; r <= kWindowRows; ++r) EraseCells(r, 1, kScreenColumns);
          break;
        case 1:  // start of the window to the cursor
          for (int r = 1; r < cursor_row_; ++r) EraseCells(r, 1, kScreenColumns);
          EraseCells(cursor_row_, 1, cursor_column_);
          break;
        case 2:
          ClearWindow(attr_);
          break;
        default:
          break;
      }
      return;
    case 'K':
      switch (SelectorParam(params, count, 0)) {
        case 0:
          EraseCells(cursor_row_, cursor_column_, kScreenColumns);
          break;
        case 1:
          EraseCells(cursor_row_, 1, cursor_column_);
          break;
        case 2:
          EraseCells(cursor_row_, 1, kScreenColumns);
          break;
        default:
          break;
      }
      return;
    case 'm':
      SelectGraphicRendition(params, count);
      return;
    default:
      // Device status reports and the rest: the local console answers none.
      return;
  }
}

void LocalScreen::SelectGraphicRendition(const int* params, int count) {
  // Worked on the driver's rendition, so a sequence without a reset (the
  // blink form ESC [5;32;40m) keeps what the caller's terminal keeps.
  attr_ = rendition_;
  if (count == 0) attr_ = kStartAttribute;
  for (int i = 0; i < count; ++i) {
    int p = SelectorParam(params, count, i);
    uint8_t fg = attr_ & 0x07;
    uint8_t bg = (attr_ >> 4) & 0x07;
    if (p == 0) {
      attr_ = kStartAttribute;
    } else if (p == 1) {
      attr_ |= 0x08;
    } else if (p == 2 || p == 22) {
      attr_ &= ~0x08;
    } else if (p == 5 || p == 6) {
      attr_ |= 0x80;
    } else if (p == 25) {
      attr_ &= ~0x80;
    } else if (p == 7) {  // reverse: swap the two colours
      attr_ = static_cast<uint8_t>((attr_ & 0x88) | (fg << 4) | bg);
    } else if (p == 8) {  // concealed: foreground as the background
      attr_ = static_cast<uint8_t>((attr_ & 0xF0) | bg);
    } else if (p >= 30 && p <= 37) {
      attr_ = static_cast<uint8_t>((attr_ & ~0x07) | kAnsiToPc[p - 30]);
    } else if (p == 39) {
      attr_ = static_cast<uint8_t>((attr_ & ~0x07) | 0x07);
    } else if (p >= 40 && p <= 47) {
      attr_ = static_cast<uint8_t>((attr_ & ~0x70) | (kAnsiToPc[p - 40] << 4));
    } else if (p == 49) {
      attr_ = static_cast<uint8_t>(attr_ & ~0x70);
    } else if (p >= 90 && p <= 97) {
      attr_ = static_cast<uint8_t>((attr_ & ~0x0F) | 0x08 | kAnsiToPc[p - 90]);
    }
  }
  rendition_ = attr_;
}
