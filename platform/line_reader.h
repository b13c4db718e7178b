#pragma once
// Reads a text file one line at a time, as the door reads the sysop's text
// files (the journal, the download list). Lines end in CR LF; a bare LF or a
// bare CR also ends a line, and a DOS end-of-file mark (Ctrl-Z) ends the
// file. The name is a DOS name, matched case-blind.
#include <cstdio>
#include <istream>
#include <string>

class LineReader {
 public:
  // Opens the file for reading; a failure throws DoorError.
  explicit LineReader(const std::string& name);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // True when no further line can be read.
  bool AtEnd();
  // The next line without its line end; at the end of the file, "Input past
  // end" (DoorError).
  std::string ReadLine();

 private:
  int Peek();
  std::FILE* file_ = nullptr;
  bool ended_ = false;
};

// One line of an open stream whose lines end in CR LF (a lone LF is
// accepted), without its line end; false when no line is left.
bool ReadCrLfLine(std::istream& in, std::string& line);
