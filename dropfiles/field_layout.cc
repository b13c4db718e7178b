/*
 * Moves values between drop-file text or record bytes and the global Caller, driven by tables of
 * rows. ApplyLineLayout and ApplyRecordLayout walk a table to fill Caller; BuildLines and
 * FillRecord walk one to produce output from it. The small helpers look at which member type a
 * row's field holds and convert to suit, so a table can name text and number fields alike. Lines
 * kept while reading wait in Caller.KeptLines until BuildLines asks for them, so reading has to
 * come first.
 */
#include "dropfiles/field_layout.h"

#include "dropfiles/caller_conversions.h"
#include "platform/error.h"
#include "platform/ascii_case.h"

namespace {

// A row whose field is not text is passed over silently: the type of the member decides, not the
// conversion named in the row.
void SetText(const CallerField& field, std::string value) {
  if (auto p = std::get_if<std::string CallerRecord::*>(&field)) Caller.*(*p) = std::move(value);
}

void SetNumber(const CallerField& field, const std::string& text) {
  if (auto p = std::get_if<int16_t CallerRecord::*>(&field)) Caller.*(*p) = ToInt16(text);
  if (auto p = std::get_if<int32_t CallerRecord::*>(&field)) Caller.*(*p) = ToInt32(text);
}

// Flags, bytes and 16-bit values all arrive here, so the same conversion can fill a number field
// or, as decimal digits, a text field.
void SetWhole(const CallerField& field, int64_t value) {
  if (auto p = std::get_if<int16_t CallerRecord::*>(&field)) Caller.*(*p) = FitInt16(value);
  if (auto p = std::get_if<int32_t CallerRecord::*>(&field))
    Caller.*(*p) = FitInt32(static_cast<double>(value));
  if (auto p = std::get_if<std::string CallerRecord::*>(&field))
    Caller.*(*p) = std::to_string(value);
}

// Text is converted to a number, so YesNo and the numeric outputs also work on text fields. A row
// without a field counts as 0.
int64_t WholeOf(const CallerField& field) {
  if (auto p = std::get_if<int16_t CallerRecord::*>(&field)) return Caller.*(*p);
  if (auto p = std::get_if<int32_t CallerRecord::*>(&field)) return Caller.*(*p);
  if (auto p = std::get_if<std::string CallerRecord::*>(&field)) return ToInt32(Caller.*(*p));
  return 0;
}

std::string TextOf(const CallerField& field) {
  if (auto p = std::get_if<std::string CallerRecord::*>(&field)) return Caller.*(*p);
  if (std::holds_alternative<std::monostate>(field)) return "";
  return std::to_string(WholeOf(field));
}

int64_t NumberOf(const RecordWriteRule& row) {
  return row.number ? row.number() : WholeOf(row.field);
}

// Looks up with find, since operator[] would add an empty entry for each line that was not kept.
std::string KeptLine(int line) {
  auto it = Caller.KeptLines.find(line);
  return it == Caller.KeptLines.end() ? std::string() : it->second;
}

}  // namespace

void ApplyLineLayout(std::span<const LineReadRule> layout, const std::vector<std::string>& lines) {
  static const std::string kEmpty;
  for (const auto& row : layout) {
    const std::string& text =
        row.line >= 1 && static_cast<size_t>(row.line) <= lines.size() ? lines[row.line - 1] : kEmpty;
    switch (row.how) {
      case LineIn::Text: SetText(row.field, text); break;
      case LineIn::Number: SetNumber(row.field, text); break;
      case LineIn::YFlag: SetWhole(row.field, YFlag(text)); break;
      case LineIn::Kept: Caller.KeptLines[row.line] = text; break;
      case LineIn::KeptNumber: Caller.KeptLines[row.line] = std::to_string(ToInt16(text)); break;
      case LineIn::KeptNumber32: Caller.KeptLines[row.line] = std::to_string(ToInt32(text)); break;
      // An empty line leaves any value already kept under this number as it was.
      case LineIn::KeptIfAny:
        if (!text.empty()) Caller.KeptLines[row.line] = text;
        break;
      case LineIn::Rule: row.rule(text); break;
    }
  }
}

std::vector<std::string> BuildLines(std::span<const LineWriteRule> layout, int count) {
  std::vector<std::string> lines(static_cast<size_t>(count));
  for (const auto& row : layout) {
    // Rows past `count` are dropped, so a table may name more lines than are wanted.
    if (row.line < 1 || row.line > count) continue;
    std::string& out = lines[row.line - 1];
    switch (row.how) {
      case LineOut::Field: out = TextOf(row.field); break;
      case LineOut::Kept: out = KeptLine(row.line); break;
      case LineOut::YesNo: out = WholeOf(row.field) == row.value ? "Y" : "N"; break;
      case LineOut::Rule: out = row.rule(); break;
    }
  }
  return lines;
}

int16_t GetInt16LE(std::string_view record, int offset) {
  // Going through uint8_t stops a signed char from extending its sign over the other byte: F4 01
  // gives 0xF4 | 0x100 = 500.
  auto lo = static_cast<uint8_t>(record[offset]);
  auto hi = static_cast<uint8_t>(record[offset + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

void PutInt16LE(std::string& record, int offset, int16_t value) {
  auto u = static_cast<uint16_t>(value);
  record[offset] = static_cast<char>(u & 0xFF);
  record[offset + 1] = static_cast<char>(u >> 8);
}

void PutText(std::string& record, int offset, int width, std::string_view text) {
  for (int i = 0; i < width; ++i)
    record[offset + i] = static_cast<size_t>(i) < text.size() ? text[i] : ' ';
}

void ApplyRecordLayout(std::span<const RecordReadRule> layout, std::string_view record) {
  for (const auto& row : layout) {
    // Checked row by row, so when a short record raises the error, the rows before it have already
    // changed Caller.
    if (row.offset < 0 || static_cast<size_t>(row.offset + row.width) > record.size())
      RaiseError(err::kInputPastEnd);
    std::string_view bytes = record.substr(row.offset, row.width);
    switch (row.how) {
      case FieldIn::Raw: SetText(row.field, std::string(bytes)); break;
      case FieldIn::Trimmed: SetText(row.field, TrimBlanks(bytes)); break;
      case FieldIn::TrimmedUpper: SetText(row.field, UpperAscii(TrimBlanks(bytes))); break;
      case FieldIn::ZeroBlanks: {
        // Zeros become blanks before trimming, so zero padding at the ends goes too and zeros
        // inside the text stay as blanks.
        std::string s(bytes);
        for (char& c : s)
          if (c == '\0') c = ' ';
        SetText(row.field, TrimBlanks(s));
        break;
      }
      case FieldIn::MinusOneFlag: SetWhole(row.field, MinusOneFlag(bytes)); break;
      case FieldIn::Int16: SetWhole(row.field, GetInt16LE(record, row.offset)); break;
      case FieldIn::Byte: SetWhole(row.field, static_cast<uint8_t>(bytes[0])); break;
      case FieldIn::Rule: row.rule(bytes); break;
    }
  }
}

void FillRecord(std::span<const RecordWriteRule> layout, std::string& record) {
  for (const auto& row : layout) {
    // The record must already have its full size: fields are overwritten in place and it is never
    // lengthened.
    if (row.offset < 0 || static_cast<size_t>(row.offset + row.width) > record.size())
      RaiseError(err::kBadRecordNumber);
    switch (row.how) {
      case FieldOut::Text: PutText(record, row.offset, row.width, TextOf(row.field)); break;
      case FieldOut::FlagPair:
        PutText(record, row.offset, row.width, SignedNumberText(WholeOf(row.field)));
        break;
      case FieldOut::Int16: PutInt16LE(record, row.offset, FitInt16(NumberOf(row))); break;
      case FieldOut::Word16: {
        int64_t v = NumberOf(row);
        if (v < 0 || v > 65535) RaiseError(err::kOverflow);
        // Only the bit pattern matters to PutInt16LE: 40000 is 0x9C40 and is stored as 40 9C,
        // although as int16_t it is negative.
        PutInt16LE(record, row.offset, static_cast<int16_t>(static_cast<uint16_t>(v)));
        break;
      }
      case FieldOut::Byte: {
        int64_t v = NumberOf(row);
        if (v < 0 || v > 255) RaiseError(err::kOverflow);
        record[row.offset] = static_cast<char>(static_cast<uint8_t>(v));
        break;
      }
      case FieldOut::Rule: PutText(record, row.offset, row.width, row.rule()); break;
    }
  }
}
