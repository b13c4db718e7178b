/*
 * Turns screens and node details into bytes for the monitor socket and back. Encode puts the type
 * and length before a payload, and TakeMessage undoes that on a growing input buffer. FullFrame
 * and DiffFrame build whole messages, while ApplyFrame takes only the payload, so the header must
 * come off first. A diff makes sense only on top of the exact screen it was computed from, so
 * frames have to be applied in the order they were made.
 */
#include "kit/screen/monitor_protocol.h"

#include <charconv>

namespace monitor {

namespace {

constexpr size_t kCellCount = kScreenRows * kScreenColumns;
constexpr size_t kCursorSize = 3;
constexpr size_t kRunHeader = 3;  // first cell (two bytes), count
constexpr size_t kLongestRun = 255;

void PutCursor(std::string& out, Cursor cursor) {
  out.push_back(static_cast<char>(cursor.row));
  out.push_back(static_cast<char>(cursor.column));
  out.push_back(cursor.visible ? 1 : 0);
}

// Rows and columns count from 1, so a zero is refused like a value past the edge. The caller's
// cursor is written only after the checks pass.
bool GetCursor(std::string_view in, Cursor& cursor) {
  if (in.size() < kCursorSize) return false;
  int row = static_cast<uint8_t>(in[0]);
  int column = static_cast<uint8_t>(in[1]);
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return false;
  cursor = Cursor{row, column, in[2] != 0};
  return true;
}

void PutCell(std::string& out, Cell cell) {
  out.push_back(static_cast<char>(cell.ch));
  out.push_back(static_cast<char>(cell.attr));
}

Cell GetCell(std::string_view in, size_t at) {
  return Cell{static_cast<uint8_t>(in[at]), static_cast<uint8_t>(in[at + 1])};
}

}  // namespace

std::string SocketPath(int node) {
  return std::string(kSocketDirectory) + "/" + std::to_string(node) + ".sock";
}

std::string Encode(char type, std::string_view payload) {
  // A longer payload is cut, because the length has to fit in two bytes.
  if (payload.size() > kMaxPayload) payload = payload.substr(0, kMaxPayload);
  std::string out;
  out.reserve(kHeaderSize + payload.size());
  out.push_back(type);
  out.push_back(static_cast<char>(payload.size() & 0xFF));
  out.push_back(static_cast<char>(payload.size() >> 8));
  out.append(payload);
  return out;
}

std::optional<Message> TakeMessage(std::string& buffer) {
  if (buffer.size() < kHeaderSize) return std::nullopt;
  // The casts keep bytes of 128 and up from turning negative where char is signed. A length of 300
  // travels as 44 and 1, and 44 + 256 gives 300 again.
  size_t length = static_cast<uint8_t>(buffer[1]) | (static_cast<size_t>(static_cast<uint8_t>(buffer[2])) << 8);
  if (buffer.size() < kHeaderSize + length) return std::nullopt;
  Message message{buffer[0], buffer.substr(kHeaderSize, length)};
  buffer.erase(0, kHeaderSize + length);
  return message;
}

std::string FullFrame(const Cells& cells, Cursor cursor) {
  std::string out;
  out.reserve(kCursorSize + 2 * kCellCount);
  PutCursor(out, cursor);
  for (Cell cell : cells) PutCell(out, cell);
  return Encode(kFullFrame, out);
}

std::string DiffFrame(const Cells& before, const Cells& after, Cursor cursor) {
  std::string out;
  PutCursor(out, cursor);
  size_t i = 0;
  while (i < kCellCount) {
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    // A run goes on over a single unchanged cell: two bytes of cell cost
    // less than the three of a new run.
    size_t end = i + 1;
    // Each run ends just past a changed cell and holds at most 255 cells, as its count is one
    // byte. If cells 10 and 12 changed but 11 did not, one run of three costs 3 + 6 = 9 bytes,
    // where two runs of one cost 5 + 5 = 10.
    while (end < kCellCount && end - i < kLongestRun) {
      if (!(before[end] == after[end])) {
        ++end;
      } else if (end + 1 < kCellCount && end + 1 - i < kLongestRun && !(before[end + 1] == after[end + 1])) {
        // Takes the unchanged cell and the changed one after it together; the test above made sure
        // both fit in the run.
        end += 2;
      } else {
        break;
      }
    }
    out.push_back(static_cast<char>(i & 0xFF));
    out.push_back(static_cast<char>(i >> 8));
    out.push_back(static_cast<char>(end - i));
    for (size_t k = i; k < end; ++k) PutCell(out, after[k]);
    i = end;
  }
  // With no cell changed the payload is still the three cursor bytes, so a cursor that moved alone
  // reaches the monitor.
  return Encode(kDiffFrame, out);
}

bool ApplyFrame(char type, std::string_view payload, Cells& cells, Cursor& cursor) {
  Cursor next;
  if (!GetCursor(payload, next)) return false;
  std::string_view body = payload.substr(kCursorSize);
  if (type == kFullFrame) {
    if (body.size() != 2 * kCellCount) return false;
    for (size_t i = 0; i < kCellCount; ++i) cells[i] = GetCell(body, 2 * i);
    cursor = next;
    return true;
  }
  if (type != kDiffFrame) return false;
  // Checked whole before anything changes, so a bad frame leaves the screen.
  for (size_t at = 0; at < body.size();) {
    if (body.size() - at < kRunHeader) return false;
    size_t first = static_cast<uint8_t>(body[at]) | (static_cast<size_t>(static_cast<uint8_t>(body[at + 1])) << 8);
    size_t count = static_cast<uint8_t>(body[at + 2]);
    // The header check above keeps this subtraction from wrapping below zero. A run of no cells is
    // refused, as is one that reaches past the last cell or the end of the payload.
    if (count == 0 || first + count > kCellCount || body.size() - at - kRunHeader < 2 * count) return false;
    at += kRunHeader + 2 * count;
  }
  // This pass repeats no checks: it relies on the loop above having walked the same bytes to their
  // exact end.
  for (size_t at = 0; at < body.size();) {
    size_t first = static_cast<uint8_t>(body[at]) | (static_cast<size_t>(static_cast<uint8_t>(body[at + 1])) << 8);
    size_t count = static_cast<uint8_t>(body[at + 2]);
    at += kRunHeader;
    for (size_t k = 0; k < count; ++k, at += 2) cells[first + k] = GetCell(body, at);
  }
  cursor = next;
  return true;
}

std::string EncodeInfo(const NodeInfo& info) {
  // Tabs separate the fields, so one inside a name would shift those after it. The unsigned cast
  // keeps characters of 128 and up from counting as control codes.
  auto clean = [](std::string text) {
    for (char& c : text)
      if (c == '\t' || static_cast<unsigned char>(c) < 32) c = ' ';
    return text;
  };
  return std::to_string(info.node) + "\t" + clean(info.caller) + "\t" + std::to_string(info.minutes_left) +
         "\t" + clean(info.where);
}

std::optional<NodeInfo> DecodeInfo(std::string_view payload) {
  std::string_view fields[4];
  for (int i = 0; i < 3; ++i) {
    size_t tab = payload.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    fields[i] = payload.substr(0, tab);
    payload.remove_prefix(tab + 1);
  }
  // The last field is all that remains after the third tab, so it may be empty.
  fields[3] = payload;
  NodeInfo info;
  auto number = [](std::string_view text, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill its field: an empty field or trailing characters fail the whole
    // message.
    return ec == std::errc() && end == text.data() + text.size();
  };
  if (!number(fields[0], info.node) || !number(fields[2], info.minutes_left)) return std::nullopt;
  info.caller = fields[1];
  info.where = fields[3];
  return info;
}

}  // namespace monitor
