#pragma once
// What reading a drop file came to, and what the call learns from it beyond
// the caller's fields. Start-up acts on it; the readers never end the
// program or draw.
#include <string>

enum class DropReadResult {
  kRead,         // the caller record is filled
  kUnknownName,  // no reader takes the path's name; nothing was read
  kNotFound,     // the drop file does not exist: error 53 at the reader's location
  kCorrupt,      // a run-time error while reading (a number that overflows, a short file ...)
  // A PCBoard drop file without a connect speed: there is no call to serve.
  kNoConnectSpeed,
  // USERS.SYS whose PCBOARD.SYS is missing or shorter than its record.
  kCompanionTooShort,
};

struct DropReadOutcome {
  DropReadResult result = DropReadResult::kRead;
  int error_number = 0;  // the error table's number (0 when read)
  int location = 0;      // the reader's location code
  std::string file;      // the file concerned, when one is named

  // What the call learns: where to write the record back, and the sysop's
  // name when the drop file gives it (TRIBBS.SYS; empty otherwise).
  std::string drop_file_path;
  std::string sysop_first_name;
  std::string sysop_last_name;

  explicit operator bool() const { return result == DropReadResult::kRead; }
};
