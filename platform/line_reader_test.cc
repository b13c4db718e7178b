/*
 * Checks how both line readers split text: LineReader on files written into a scratch directory,
 * ReadCrLfLine on a string stream. The error cases are told apart by the number in the DoorError.
 */
#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "testsupport/scratch_dir.h"

namespace {

// Asks AtEnd before each line, as a caller must, because ReadLine throws when nothing is left.
std::vector<std::string> ReadAll(const std::string& path) {
  LineReader reader(path);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

}  // namespace

TEST(LineReader, LineEndsOfEveryKind) {
  ScratchDir dir;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A line end closes a line and does not open another, so "one\r\n" yields one line, and an empty
  // file yields none rather than one empty line. The Ctrl-Z row has no second line for the same
  // reason: the mark comes before any text.
  const Case cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},          // no line end after the last line
      {"one\ntwo\n", {"one", "two"}},          // written on Linux
      {"one\rtwo\r", {"one", "two"}},
      {"\r\n\r\nx\r\n", {"", "", "x"}},        // empty lines are lines
      {"one\r\n\x1a junk after the mark", {"one"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    WriteWholeFile(dir.File("T.TXT"), c.bytes);
    EXPECT_EQ(ReadAll(dir.File("T.TXT")), c.lines);
  }
}

TEST(LineReader, ReadingPastTheEndAndMissingFilesAreErrors) {
  ScratchDir dir;
  WriteWholeFile(dir.File("T.TXT"), "only\r\n");
  LineReader reader(dir.File("t.txt"));  // case-blind
  EXPECT_EQ(reader.ReadLine(), "only");
  try {
    reader.ReadLine();
    FAIL() << "read past the end";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), err::kInputPastEnd);
  }
  try {
    LineReader missing(dir.File("NONE.TXT"));
    FAIL() << "opened a missing file";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), err::kFileNotFound);
  }
}

TEST(ReadCrLfLine, TakesOffOneCarriageReturnBeforeTheLineFeed) {
  // "three" has two CRs and keeps one. "last" loses its CR although the stream ends without a LF.
  std::istringstream in("one\r\ntwo\nthree\r\r\nlast\r");
  std::vector<std::string> lines;
  for (std::string line; ReadCrLfLine(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three\r", "last"}));
}
