#pragma once
// Drop-file layouts as data: each kind is a table of (line or offset, field,
// conversion) rows that one walker applies, for reading and for writing.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dropfiles/caller_record.h"

using CallerField = std::variant<std::monostate, std::string CallerRecord::*,
                                 int16_t CallerRecord::*, int32_t CallerRecord::*>;

// ---- Text drop files: one entry per line, numbered from 1. ----

enum class LineIn {
  Text,          // the line into a text field
  Number,        // number conversion into a 16- or 32-bit field
  YFlag,         // "Y" gives -1
  Kept,          // kept for the writer as read
  KeptNumber,    // kept as its number (16 bit), written back as digits
  KeptNumber32,  // the same, 32 bit
  KeptIfAny,     // kept, only when not empty
  Rule,          // a rule of its own
};

struct LineReadRule {
  int line;
  LineIn how;
  CallerField field = {};
  void (*rule)(const std::string& text) = nullptr;
};

// Applies the rows in order; lines beyond `lines` count as empty.
void ApplyLineLayout(std::span<const LineReadRule> layout, const std::vector<std::string>& lines);

enum class LineOut {
  Field,  // a text field as it is, a number field as decimal digits
  Kept,   // the kept line ("" when none was kept)
  YesNo,  // "Y" when the flag field equals `value`, else "N"
  Rule,   // a rule of its own
};

struct LineWriteRule {
  int line;
  LineOut how;
  CallerField field = {};
  int value = 0;
  std::string (*rule)() = nullptr;
};

// The `count` lines the rows give (lines no row names are empty).
std::vector<std::string> BuildLines(std::span<const LineWriteRule> layout, int count);

// ---- Fixed records of the PCBoard files: offsets from 0. ----

enum class FieldIn {
  Raw,           // the bytes as they are
  Trimmed,       // blanks removed at both ends
  TrimmedUpper,  // the same, upper-cased
  ZeroBlanks,    // zero bytes turned into blanks, then trimmed
  MinusOneFlag,  // "-1" gives -1
  Int16,         // 16-bit little-endian signed
  Byte,          // the byte's code
  Rule,
};

struct RecordReadRule {
  int offset;
  int width;
  FieldIn how;
  CallerField field = {};
  void (*rule)(std::string_view bytes) = nullptr;
};

void ApplyRecordLayout(std::span<const RecordReadRule> layout, std::string_view record);

enum class FieldOut {
  Text,      // left-aligned, blank-padded, cut at the width
  FlagPair,  // "-1" for -1, " 0" for 0 (a leading blank when not negative)
  Int16,     // 16-bit little-endian; a value that does not fit is error 6
  Word16,    // 16-bit little-endian unsigned (0-65535), else error 6
  Byte,      // one byte 0-255; a value that does not fit is error 6
  Rule,      // text from the rule, placed like Text
};

// A number field takes `number` when set, else `field`.
struct RecordWriteRule {
  int offset;
  int width;
  FieldOut how;
  CallerField field = {};
  std::string (*rule)() = nullptr;
  int64_t (*number)() = nullptr;
};

// Replaces the named fields in `record`; every other byte stays.
void FillRecord(std::span<const RecordWriteRule> layout, std::string& record);

int16_t GetInt16LE(std::string_view record, int offset);
void PutInt16LE(std::string& record, int offset, int16_t value);
// `text` left-aligned in `width` bytes at `offset`, blank-padded, cut.
void PutText(std::string& record, int offset, int width, std::string_view text);
