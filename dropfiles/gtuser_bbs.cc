// GTUSER.BBS: one line of blank-separated fields; never written back.
#include <algorithm>
#include <array>

#include "dropfiles/caller_conversions.h"
#include "dropfiles/caller_record.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_text_file.h"
#include "platform/clock.h"

namespace {

// The security level from the line's first character.
int32_t SecurityFromClass(const std::string& line) {
  if (line.empty()) return 63;
  char c = line[0];
  if (c >= '0' && c <= '9') return 62 - (c - '0');
  if (c >= 'A' && c <= 'Z') return 52 - (c - 'A');
  if (c >= 'a' && c <= 'z') return 26 - (c - 'a');
  return 63;
}

// Positions (1-based) of the blanks b1 ... b9 that separate the fields; b7
// is searched from the second character after b6. A blank that is missing
// puts it, and every later one, at the end of the line, so the fields after
// it are empty instead of being taken from the wrong place.
std::array<size_t, 10> FieldBlanks(const std::string& line) {
  std::array<size_t, 10> b{};
  size_t end = line.size() + 1;
  b[0] = 1;
  for (int k = 1; k <= 9; ++k) {
    size_t from = k == 1 ? 1 : b[k - 1] + (k == 7 ? 2 : 1);
    size_t found = from > line.size() || b[k - 1] >= end ? std::string::npos : line.find(' ', from - 1);
    b[k] = found == std::string::npos ? end : found + 1;
  }
  return b;
}

std::string Field(const std::string& line, const std::array<size_t, 10>& b, int k) {
  size_t from = b[k - 1], to = b[k];
  if (from > line.size() || to <= from) return "";
  return TrimBlanks(line.substr(from - 1, to - from));
}

void SpeedField(const std::string& field) {
  size_t comma = field.find(',');
  if (comma != std::string::npos) {
    Caller.PortSpeed = field.substr(0, comma);
    Caller.ConnectSpeed = field.substr(comma + 1);
  } else {
    Caller.ConnectSpeed = field;
  }
  if (field.find("LOCAL") != std::string::npos) Caller.ConnectSpeed = "LOCAL";
}

}  // namespace

void ReadGtUser(const std::string& path, DropReadOutcome&) {
  std::string file = ExistingDropFile(path, drop_location::kGtUser);
  std::string line = ReadDropLines(file, 1)[0];
  Caller.SecurityLevel = SecurityFromClass(line);
  auto b = FieldBlanks(line);
  Caller.FirstName = Field(line, b, 2);
  std::string last = Field(line, b, 3);
  Caller.LastName = last == ";" ? " " : last;
  Caller.UserName = Caller.FirstName + " " + Caller.LastName;
  SpeedField(Field(line, b, 5));
  if (Field(line, b, 6) == "ANSI") Caller.ColourAllowed = -1;
  Caller.LastDateOn = Field(line, b, 7);
  int16_t minutes_left = ToInt16(Field(line, b, 8));
  int16_t minutes_allowed = ToInt16(Field(line, b, 9));
  SetLogonTime(Right(line, 5));

  DateTime now = Now();
  int elapsed = now.hour * 60 + now.minute - Caller.LogonMinute;
  if (elapsed < 0) elapsed += 1440;  // logged on before midnight
  Caller.TimeLeftMinutes = FitInt16(std::min(minutes_left, minutes_allowed) - elapsed);
  Caller.LocalDisplay = -1;
}
