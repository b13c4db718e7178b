#pragma once
// The sysop's local screen: an 80x25 model of cells (CP437 byte + attribute).
// Rows 1-23 are the text window that console output writes and scrolls;
// rows 24-25 are the status area, reached only by direct cell writes.
// Attribute: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
#include <array>
#include <cstdint>
#include <string_view>

#include "kit/screen/ansi_parser.h"

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kWindowRows = 23;

class LocalScreen : private AnsiSink {
 public:
  LocalScreen();

  // The console device: bytes interpreted as the DOS ANSI driver does
  // (ESC [ f H A B C D s u J K m, CR, LF, BS, BEL, TAB), inside rows 1-23.
  // The parser keeps its state across calls. Positions are clamped to the
  // window; a cursor left on row 24 or 25 by SetCursor is taken to row 23
  // first. A character written in column 80 wraps with the next character
  // (so a full row 23 does not scroll by itself); ESC [ ? 7 l turns the wrap
  // off, ESC [ ? 7 h on. Other bytes, control codes included, are glyphs.
  void Write(std::string_view bytes);

  // Video BIOS: cursor and direct cell access, rows 1-25, columns 1-80.
  void SetCursor(int row, int column);
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
  bool CursorVisible() const { return cursor_visible_; }
  void PutCell(int row, int column, uint8_t ch, uint8_t attr);
  Cell GetCell(int row, int column) const;

  // The local text colour used by console output until an SGR changes it.
  // It is the program's colour, not the ANSI driver's: an SGR builds on the
  // rendition the previous SGRs left (as the caller's terminal does), not on
  // a colour set here.
  void SetTextAttribute(uint8_t attr) { attr_ = attr; }
  uint8_t TextAttribute() const { return attr_; }

  // Clears the text window (rows 1-23) in `attr` and homes the cursor.
  void ClearWindow(uint8_t attr);
  // Clears all 25 rows (start-up and the local error banner).
  void ClearAll(uint8_t attr);

  // A line end in the text window: column 1 of the next row, scrolling rows
  // 1-23 up when on row 23.
  void NewLine();

  // Whole-screen copy and restore (used by the screen save).
  std::array<Cell, kScreenRows * kScreenColumns> Cells() const { return cells_; }
  void SetCells(const std::array<Cell, kScreenRows * kScreenColumns>& cells) { cells_ = cells; }

  // Back to the start state (blank, grey on black, cursor home, parser idle).
  void Reset();

  // Draws what changed wherever the model is shown. The sysop's terminal
  // installs itself when attached; without a presenter the door is headless
  // and Present does nothing. Reset keeps the presenter.
  using Presenter = void (*)(const LocalScreen&);
  void SetPresenter(Presenter presenter) { presenter_ = presenter; }
  // The sysop's monitors over the node's socket: a second viewer, beside
  // the terminal or instead of it.
  void SetMonitorPresenter(Presenter presenter) { monitor_presenter_ = presenter; }
  void Present() {
    if (presenter_ != nullptr) presenter_(*this);
    if (monitor_presenter_ != nullptr) monitor_presenter_(*this);
  }

  // Bells written to the console (the local side does not beep; kept so
  // tests can see one arrived).
  int BellCount() const { return bells_; }

 private:
  void ScrollWindowUp();
  void PutChar(uint8_t ch);
  void ClampIntoWindow();
  void EraseCells(int row, int first_column, int last_column);
  void SelectGraphicRendition(const int* params, int count);

  // The parser's sink.
  void Print(uint8_t ch) override;
  void Control(uint8_t ch) override;
  void Sequence(char final, const int* params, int count, char marker) override;

  std::array<Cell, kScreenRows * kScreenColumns> cells_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int saved_row_ = 1;
  int saved_column_ = 1;
  bool cursor_visible_ = true;
  // A character was written in column 80: the next one goes to the next line.
  bool wrap_pending_ = false;
  bool wrap_enabled_ = true;
  uint8_t attr_ = 0x07;
  // The ANSI driver's own rendition, changed only by SGR sequences.
  uint8_t rendition_ = 0x07;
  int bells_ = 0;
  AnsiParser parser_;
  Presenter presenter_ = nullptr;
  Presenter monitor_presenter_ = nullptr;
};

// The one local screen of the process.
LocalScreen& Screen();
