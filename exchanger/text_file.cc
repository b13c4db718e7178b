/*
 * Reads small text files whole, splits them into lines and appends lines with DOS ends.
 */
#include "exchanger/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/file_io.h"

std::string ReadTextFile(const std::string& path) {
  std::string text;
  if (int e = ReadFileContents(path, text)) RaiseErrno(e, 0, path);
  return text;
}

// Without a mark find gives npos, and substr then takes the whole text.
std::string DosTextContent(const std::string& text) { return text.substr(0, text.find('\x1a')); }

std::vector<std::string> TextLines(const std::string& raw) {
  const std::string text = DosTextContent(raw);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A CR is dropped only in front of an LF: "a\r\nb\r" gives "a" and "b\r".
    if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void AppendTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  OwnedFd f = OpenFile(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (!f.Valid()) RaiseErrno(errno, 0, path);
  if (int e = WriteAll(f.Get(), bytes)) RaiseErrno(e, 0, path);
  // Some file systems report a failed write only at close, so its result counts as much as the
  // write's.
  if (int e = f.Close()) RaiseErrno(e, 0, path);
}
