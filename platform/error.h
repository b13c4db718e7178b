#pragma once
// Run-time errors of the door. Any failure becomes a DoorError carrying an
// error number of the table below and the location (line number) that raised
// it; the program-wide trap hands it to ReportError.
#include <stdexcept>
#include <string>

namespace err {
constexpr int kIllegalFunctionCall = 5;
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kDivisionByZero = 11;
constexpr int kTypeMismatch = 13;
constexpr int kDeviceTimeout = 24;
constexpr int kBadFileNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kBadFileMode = 54;
constexpr int kDeviceIoError = 57;
constexpr int kFileAlreadyExists = 58;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kBadRecordNumber = 63;
constexpr int kBadFileName = 64;
constexpr int kDeviceUnavailable = 68;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;
}  // namespace err

class DoorError : public std::runtime_error {
 public:
  // `file` names the file concerned when `detail` says more than that
  // (an errno's text); by default the detail is the file.
  DoorError(int number, int line, const std::string& detail = "", const std::string& file = "");
  int number() const { return number_; }
  int line() const { return line_; }
  // The file the error concerns, for the run log ("" when none).
  const std::string& file() const { return file_; }

 private:
  int number_;
  int line_;
  std::string file_;
};

// Throws DoorError(number, line).
[[noreturn]] void RaiseError(int number, int line = 0, const std::string& detail = "");

// Throws the DoorError that matches an operating-system errno. `detail`
// names the file: a missing file whose directory is missing too is error 76
// (Path not found) rather than 53.
[[noreturn]] void RaiseErrno(int os_errno, int line = 0, const std::string& detail = "");

// The table's text for an error number ("Undefined error" for any other).
const char* ErrorText(int number);

// Maps an errno to the table (ENOENT 53, ENOSPC 61, EACCES 70, ...).
int ErrorFromErrno(int os_errno);
