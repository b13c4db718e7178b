#include "dropfiles/drop_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "dropfiles/caller_conversions.h"
#include "platform/error.h"
#include "platform/file_io.h"

namespace {

std::string ReadWhole(const std::string& file) {
  std::string data;
  if (int e = ReadFileContents(file, data)) RaiseErrno(e, 0, file);
  return data;
}

std::vector<std::string> SplitLines(const std::string& data, size_t limit, bool trim) {
  std::vector<std::string> lines;
  size_t end = data.find('\x1a');
  if (end == std::string::npos) end = data.size();
  size_t pos = 0;
  while (pos < end && lines.size() < limit) {
    size_t stop = data.find_first_of("\r\n", pos);
    if (stop == std::string::npos || stop > end) stop = end;
    std::string line = data.substr(pos, stop - pos);
    lines.push_back(trim ? TrimBlanks(line) : line);
    pos = stop;
    if (pos < end && data[pos] == '\r') ++pos;
    if (pos < end && data[pos] == '\n') ++pos;
  }
  return lines;
}

// Truncates and rewrites the existing file: the fallback when no temporary
// file can be made beside it. The file is whole again once this returns.
void WriteInPlace(const std::string& file, const std::string& data) {
  OwnedFd fd = OpenFile(file, O_WRONLY | O_TRUNC);
  if (!fd.Valid()) RaiseErrno(errno, 0, file);
  if (int e = WriteAll(fd.Get(), data)) RaiseErrno(e, 0, file);
  if (fsync(fd.Get()) != 0) RaiseErrno(errno, 0, file);
  if (int e = fd.Close()) RaiseErrno(e, 0, file);
}

}  // namespace

std::vector<std::string> ReadDropLines(const std::string& file, int count, bool trim) {
  std::vector<std::string> lines = SplitLines(ReadWhole(file), static_cast<size_t>(count), trim);
  lines.resize(static_cast<size_t>(count));
  return lines;
}

std::vector<std::string> ReadAllLines(const std::string& file, bool trim) {
  return SplitLines(ReadWhole(file), std::string::npos, trim);
}

void WriteDropLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string data;
  for (const auto& line : lines) data += line + "\r\n";

  // A drop file that is a link is replaced at its target, not the link.
  std::string file = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    file = real;
    free(real);
  }

  size_t slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
  TemporaryFile temp(dir, ".zarkdrop.");
  if (int e = temp.Error()) {
    // A node folder the door may not write (the BBS's own, beside a door
    // under its own account) can still hold a drop file the door may: then
    // the file is rewritten where it stands.
    if (e == EACCES || e == EPERM || e == EROFS) WriteInPlace(file, data);
    else RaiseErrno(e, 0, file);
    return;
  }
  // The BBS reads the file back under its own account: keep the old mode.
  struct stat st{};
  if (stat(file.c_str(), &st) == 0) fchmod(temp.Fd(), st.st_mode & 07777);
  else fchmod(temp.Fd(), 0644);
  if (int e = WriteAll(temp.Fd(), data)) RaiseErrno(e, 0, file);
  if (int e = temp.Finish()) RaiseErrno(e, 0, file);
  if (int e = temp.RenameOver(file)) RaiseErrno(e, 0, file);
}
