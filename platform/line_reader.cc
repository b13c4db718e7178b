/*
 * Reads lines from a C stream through Peek, which looks one character ahead and turns both the
 * real end and the DOS mark into EOF. ReadLine and AtEnd see the file only through it, so they
 * agree on where it ends.
 */
#include "platform/line_reader.h"

#include <cerrno>

#include "platform/error.h"
#include "platform/dos_name.h"

namespace {
constexpr int kDosEndOfFile = 26;
}

LineReader::LineReader(const std::string& name) {
  file_ = std::fopen(ResolveDosName(name).c_str(), "rb");
  if (file_ == nullptr) RaiseErrno(errno, 0, name);
}

LineReader::~LineReader() {
  if (file_ != nullptr) std::fclose(file_);
}

int LineReader::Peek() {
  // Once set, this keeps text after a Ctrl-Z from being read.
  if (ended_) return EOF;
  const int c = std::fgetc(file_);
  if (c == EOF) {
    // fgetc gives EOF for a failed read as well; only ferror tells the two apart.
    if (std::ferror(file_)) RaiseErrno(errno ? errno : EIO);
    ended_ = true;
    return EOF;
  }
  if (c == kDosEndOfFile) {
    ended_ = true;
    return EOF;
  }
  std::ungetc(c, file_);
  return c;
}

bool LineReader::AtEnd() { return Peek() == EOF; }

std::string LineReader::ReadLine() {
  if (AtEnd()) RaiseError(err::kInputPastEnd);
  std::string line;
  for (;;) {
    const int c = Peek();
    if (c == EOF) break;
    std::fgetc(file_);
    if (c == '\n') break;
    if (c == '\r') {
      // Takes CR LF as one line end; after a lone CR the next character stays for the next line.
      if (Peek() == '\n') std::fgetc(file_);
      break;
    }
    line += static_cast<char>(c);
  }
  return line;
}

bool ReadCrLfLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}
