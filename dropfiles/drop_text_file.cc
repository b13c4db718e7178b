#include "dropfiles/drop_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "dropfiles/caller_conversions.h"
#include "platform/error.h"

namespace {

std::string ReadWhole(const std::string& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseErrno(errno, 0, file);
  std::string data;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      RaiseErrno(e, 0, file);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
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

void WriteAll(int fd, const std::string& data, const std::string& file) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, 0, file);
    }
    done += static_cast<size_t>(n);
  }
}

// Truncates and rewrites the existing file: the fallback when no temporary
// file can be made beside it. The file is whole again once this returns.
void WriteInPlace(const std::string& file, const std::string& data) {
  int fd = open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) RaiseErrno(errno, 0, file);
  try {
    WriteAll(fd, data, file);
    if (fsync(fd) != 0) RaiseErrno(errno, 0, file);
  } catch (...) {
    close(fd);
    throw;
  }
  if (close(fd) != 0) RaiseErrno(errno, 0, file);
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
  std::string temp = dir + "/.zarkdrop.XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    // A node folder the door may not write (the BBS's own, beside a door
    // under its own account) can still hold a drop file the door may: then
    // the file is rewritten where it stands.
    if (errno == EACCES || errno == EPERM || errno == EROFS) WriteInPlace(file, data);
    else RaiseErrno(errno, 0, file);
    return;
  }
  try {
    // The BBS reads the file back under its own account: keep the old mode.
    struct stat st{};
    if (stat(file.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    else fchmod(fd, 0644);
    WriteAll(fd, data, file);
    if (fsync(fd) != 0) RaiseErrno(errno, 0, file);
    if (close(fd) != 0) {
      fd = -1;
      RaiseErrno(errno, 0, file);
    }
    fd = -1;
    if (rename(temp.c_str(), file.c_str()) != 0) RaiseErrno(errno, 0, file);
  } catch (...) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    throw;
  }
}
