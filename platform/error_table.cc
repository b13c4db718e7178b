/*
 * Turns error numbers and errno values into DoorError exceptions with readable messages. Two
 * constant tables are scanned from the front, one giving a number its text and the other giving an
 * errno its number, and each lookup has a fallback for values without a row. RaiseError throws a
 * number the caller already knows, while RaiseErrno picks the number first, asking the file system
 * when ENOENT alone is ambiguous. Both end in the DoorError constructor, which builds its message
 * through Describe.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace {

struct ErrorEntry {
  int number;
  const char* text;
};

// The numbers have gaps (8 and 12 have no row), so a row is found by its number and never by its
// index.
constexpr ErrorEntry kErrorTable[] = {
    {1, "NEXT without FOR"},       {2, "Syntax Error"},
    {3, "RETURN without GOSUB"},   {4, "Out of DATA"},
    {5, "Illegal Function Call"},  {6, "Overflow"},
    {7, "Out of Memory"},          {9, "Subscript out of range"},
    {10, "Duplicate Definition"},  {11, "Division by Zero"},
    {13, "Type Mismatch"},         {14, "Out of String Space"},
    {24, "Device Timeout"},        {26, "FOR without NEXT"},
    {29, "WHILE without WEND"},    {30, "WEND without WHILE"},
    {50, "FIELD overflow"},        {52, "Bad File Number"},
    {53, "File not found"},        {54, "Bad File Mode"},
    {55, "File already OPEN"},     {57, "Device I/O Error"},
    {58, "File Already Exists"},   {61, "Disk Full"},
    {62, "Input Past End"},        {63, "Bad record number"},
    {64, "Bad file name"},         {68, "Device unavailable"},
    {70, "Permission denied"},     {75, "Path/File access error"},
    {76, "Path not found"},
};

struct ErrnoEntry {
  int os_errno;
  int number;
};

constexpr ErrnoEntry kErrnoTable[] = {
    {ENOENT, err::kFileNotFound},     {ENOTDIR, err::kPathNotFound},
    {ENOSPC, err::kDiskFull},         {EDQUOT, err::kDiskFull},
    {EFBIG, err::kDiskFull},          {EACCES, err::kPermissionDenied},
    {EPERM, err::kPermissionDenied},  {EROFS, err::kPermissionDenied},
    {ETXTBSY, err::kPermissionDenied}, {EEXIST, err::kFileAlreadyExists},
    {EISDIR, err::kPathFileAccessError}, {ENAMETOOLONG, err::kBadFileName},
    {EMFILE, err::kOutOfMemory},      {ENFILE, err::kOutOfMemory},
    {ENOMEM, err::kOutOfMemory},      {EBADF, err::kBadFileNumber},
    {ENXIO, err::kDeviceUnavailable}, {ENODEV, err::kDeviceUnavailable},
    {EIO, err::kDeviceIoError},       {ETIMEDOUT, err::kDeviceTimeout},
};

std::string Describe(int number, int line, const std::string& detail) {
  std::string s = std::string(ErrorText(number)) + " (error " + std::to_string(number) +
                  " at line " + std::to_string(line) + ")";
  if (!detail.empty()) s += ": " + detail;
  return s;
}

// DOS tells a missing file (53) from a missing directory (76); Linux says
// ENOENT for both, so the directory the path names is looked at.
bool DirectoryMissing(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "A.DAT" and "/A.DAT" name no directory that could be missing, so they stay with 53.
  if (slash == std::string::npos || slash == 0) return false;
  struct stat st{};
  // A plain file standing where the directory should be counts as missing too.
  if (stat(path.substr(0, slash).c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  // Other failures, such as EACCES, do not prove the directory absent.
  return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

DoorError::DoorError(int number, int line, const std::string& detail, const std::string& file)
    : std::runtime_error(Describe(number, line, detail)),
      number_(number),
      line_(line),
      file_(file.empty() ? detail : file) {}

void RaiseError(int number, int line, const std::string& detail) {
  throw DoorError(number, line, detail);
}

void RaiseErrno(int os_errno, int line, const std::string& detail) {
  // The detail is taken as the path here. The stat() behind this check may change errno, but
  // os_errno is a copy and keeps the first failure.
  const int number = os_errno == ENOENT && DirectoryMissing(detail) ? err::kPathNotFound
                                                                    : ErrorFromErrno(os_errno);
  throw DoorError(number, line,
                  detail.empty() ? std::strerror(os_errno) : detail + ": " + std::strerror(os_errno),
                  detail);
}

const char* ErrorText(int number) {
  for (const auto& e : kErrorTable)
    if (e.number == number) return e.text;
  return "Undefined error";
}

int ErrorFromErrno(int os_errno) {
  for (const auto& e : kErrnoTable)
    if (e.os_errno == os_errno) return e.number;
  return err::kDeviceIoError;
}
