/*
 * Shows a test what a caller's screen would hold after the door's output. Feed passes bytes to
 * libvterm, which keeps the cells, colours and cursor that the other methods read; its replies to
 * terminal queries go out through OnOutput to sink_. Rows and columns count from 1 here and from 0
 * in libvterm.
 */
#include "support/virtual_terminal.h"

#include <vterm.h>

#include "kit/screen/cp437.h"

namespace {

// Bytes 80h-FFh of a PC terminal are glyphs, not C1 controls: they go to
// libvterm as private-use code points and come back as the same bytes.
constexpr uint32_t kByteBase = 0xF700;

int PaletteIndex(const VTermColor& colour, bool is_default) {
  // Default is asked first because libvterm marks it with a flag beside the colour's type, so a
  // default colour can also look indexed or RGB.
  if (is_default) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // an RGB colour; the door never sends one
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rows, int columns, Encoding encoding)
    : rows_(rows), columns_(columns), encoding_(encoding) {
  vt_ = vterm_new(rows, columns);
  // On for both encodings, since Feed turns kBytes input into UTF-8 as well.
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VirtualTerminal::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() { vterm_free(vt_); }

void VirtualTerminal::OnOutput(const char* bytes, size_t length, void* user) {
  auto* self = static_cast<VirtualTerminal*>(user);
  if (self->sink_) self->sink_(std::string_view(bytes, length));
}

void VirtualTerminal::Feed(std::string_view bytes) {
  received_.append(bytes);
  if (encoding_ == Encoding::kUtf8) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  std::string converted;
  converted.reserve(bytes.size());
  // Unsigned matters: as signed chars, bytes from 80h up would be negative and pass as ASCII. B0h
  // becomes U+F7B0 here, and CellText turns it back into B0h.
  for (unsigned char b : bytes) {
    if (b < 0x80) converted += static_cast<char>(b);
    else AppendUtf8(converted, kByteBase + b);
  }
  vterm_input_write(vt_, converted.data(), converted.size());
}

// A position off the screen and an untouched cell both read as a space. A cell may hold several
// code points, a letter and its combining marks, and all are returned together.
std::string VirtualTerminal::CellText(int row, int column) const {
  VTermScreenCell cell{};
  VTermPos pos{row - 1, column - 1};
  if (row < 1 || row > rows_ || column < 1 || column > columns_ ||
      !vterm_screen_get_cell(screen_, pos, &cell))
    return " ";
  if (cell.chars[0] == 0) return cell.width == 0 ? "" : " ";
  std::string out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
    uint32_t cp = cell.chars[i];
    if (encoding_ == Encoding::kBytes && cp >= kByteBase + 0x80 && cp <= kByteBase + 0xFF)
      out += static_cast<char>(cp - kByteBase);
    else
      AppendUtf8(out, cp);
  }
  return out;
}

std::string VirtualTerminal::Span(int row, int first, int last) const {
  std::string out;
  for (int column = first; column <= last; ++column) out += CellText(row, column);
  return out;
}

// Trailing spaces are cut, so spaces the door printed at the end of a row look the same as cells
// it never touched.
std::string VirtualTerminal::Row(int row) const {
  std::string out = Span(row, 1, columns_);
  size_t end = out.find_last_not_of(' ');
  return end == std::string::npos ? "" : out.substr(0, end + 1);
}

std::string VirtualTerminal::Text() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) out += '\n';
    out += Row(row);
  }
  return out;
}

// Rows are joined by line breaks after trimming, so a match across rows needs a '\n' in the text.
bool VirtualTerminal::Contains(std::string_view text) const {
  return Text().find(text) != std::string::npos;
}

VirtualTerminal::CellInfo VirtualTerminal::Cell(int row, int column) const {
  CellInfo info;
  info.text = CellText(row, column);
  VTermScreenCell cell{};
  // Off the screen the text is a space and the other fields keep their defaults.
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return info;
  info.fg = PaletteIndex(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  info.bg = PaletteIndex(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  info.bold = cell.attrs.bold;
  info.blink = cell.attrs.blink;
  info.reverse = cell.attrs.reverse;
  return info;
}

int VirtualTerminal::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VirtualTerminal::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}
