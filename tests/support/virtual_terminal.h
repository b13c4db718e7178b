#pragma once
// A terminal screen for end-to-end tests, on libvterm: fed the bytes a program
// writes to its pty, it keeps the screen, and its answers to queries (the
// cursor position report for ESC [ 6 n) go to a sink, as a real terminal
// sends them back down the line.
#include <functional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

class VirtualTerminal {
 public:
  enum class Encoding {
    kBytes,  // one byte one cell (a PC terminal): screen texts are those bytes
    kUtf8,   // UTF-8 (the sysop's terminal); screen texts are UTF-8
  };

  VirtualTerminal(int rows, int columns, Encoding encoding);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes);
  // Where the terminal's answers go; without one they are dropped.
  void SetAnswerSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // Row 1..Rows(), trailing blanks removed.
  std::string Row(int row) const;
  // Columns [first, last] of a row, blanks kept.
  std::string Span(int row, int first, int last) const;
  // All rows joined by '\n'.
  std::string Text() const;
  bool Contains(std::string_view text) const;

  struct CellInfo {
    std::string text;  // the cell's character (as Row gives it)
    int fg = -1;       // palette index, -1 default
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
  };
  CellInfo Cell(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;

  // Every byte fed so far, unchanged.
  const std::string& Received() const { return received_; }

 private:
  static void OnOutput(const char* bytes, size_t length, void* user);
  std::string CellText(int row, int column) const;

  int rows_;
  int columns_;
  Encoding encoding_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::function<void(std::string_view)> sink_;
  std::string received_;
};
