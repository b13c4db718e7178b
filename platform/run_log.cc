/*
 * Turns a failure into one line of text and appends it to a log file, falling back to syslog when
 * that does not work. AppendRunLog builds the line once, so both places get the same text; the
 * errno from WriteLine, 0 for success, decides the fallback and is also the return value.
 */
#include "platform/run_log.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_name.h"
#include "platform/shown_text.h"

std::string RunLogLine(const DateTime& when, const RunLogEntry& entry) {
  char stamp[32];
  // The remainders cap the width of each field: year 12024 prints as 2024, and fields that are not
  // negative make 19 characters.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", when.year % 10000, when.month % 100,
                when.day % 100, when.hour % 100, when.minute % 100, when.second % 100);
  std::string line = std::string(stamp) + " node " + ShownText(entry.node.empty() ? "-" : entry.node) + " " +
                     ShownText(entry.program) + ": error " + std::to_string(entry.errorNumber) + " " +
                     ShownText(entry.errorText);
  if (!entry.subject.empty()) line += ": " + ShownText(entry.subject);
  return line + "\n";
}

namespace {

// A door folder the BBS's account may not write still leaves a trace.
void ToSystemLog(const RunLogEntry& entry, const std::string& line) {
  openlog(entry.program.c_str(), LOG_PID, LOG_USER);
  // The precision leaves out the line's final newline, and the fixed format keeps a percent sign
  // in the text from being read as a conversion.
  syslog(LOG_ERR, "%.*s", static_cast<int>(line.size() > 0 ? line.size() - 1 : 0), line.c_str());
  closelog();
}

int WriteLine(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int result = 0;
  // One write with O_APPEND: lines of several nodes never interleave.
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  // A short write sets no errno, so it is given one by hand.
  if (n < 0) result = errno;
  else if (static_cast<std::size_t>(n) != line.size()) result = ENOSPC;
  if (::close(fd) != 0 && result == 0) result = errno;
  return result;
}

}  // namespace

int AppendRunLog(const RunLogEntry& entry, const std::string& dir) {
  const std::string line = RunLogLine(Now(), entry);
  const int result = WriteLine(ResolveDosName(kRunLogName, dir), line);
  if (result != 0) ToSystemLog(entry, line);
  return result;
}
