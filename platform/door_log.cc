/*
 * Turns a failure into one line of text and puts it on record. AppendRunLog builds the line once
 * from the current time, tries the log file, and hands the same text to syslog if the file does
 * not take it. Nothing here throws on a failed open or write; the outcome is the boolean result.
 */
#include "platform/door_log.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_name.h"
#include "platform/error.h"

namespace {

// Pads with zeros on the left: 7 at width 2 gives "07". A longer number is kept whole, and the
// size test also keeps the subtraction from wrapping below zero.
std::string Digits(int n, int width) {
  std::string s = std::to_string(n);
  return s.size() < static_cast<size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

// One write(2) of the whole line on an O_APPEND descriptor: nodes that fail
// at the same moment never interleave their lines.
bool AppendLine(const std::string& path, const std::string& line) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  // A short write counts as failure and is not continued, since a second write could land after
  // another node's line.
  bool ok = n == static_cast<ssize_t>(line.size());
  // close stands first so that it runs whatever ok says; an error it reports also fails the
  // append.
  return close(fd) == 0 && ok;
}

}  // namespace

std::string RunLogLine(const DateTime& when, int node, std::string_view program, int errorNumber,
                       std::string_view file) {
  std::string line = Digits(when.year, 4) + "-" + Digits(when.month, 2) + "-" + Digits(when.day, 2) +
                     " " + Digits(when.hour, 2) + ":" + Digits(when.minute, 2) + ":" +
                     Digits(when.second, 2) + " node " + std::to_string(node) + " " +
                     std::string(program) + ": error " + std::to_string(errorNumber) + " " +
                     ErrorText(errorNumber);
  if (!file.empty()) line += ": " + std::string(file);
  return line;
}

bool AppendRunLog(int node, std::string_view program, int errorNumber, std::string_view file) {
  const std::string line = RunLogLine(Now(), node, program, errorNumber, file);
  // Resolving the name first makes an existing zark.log the target, so no second file appears
  // beside it.
  if (AppendLine(ResolveDosName("ZARK.LOG"), line + "\n")) return true;
  openlog(std::string(program).c_str(), LOG_PID, LOG_USER);
  // The line goes in as an argument, not as the format, because a file name may contain a percent
  // sign.
  syslog(LOG_ERR, "%s", line.c_str());
  closelog();
  return false;
}
