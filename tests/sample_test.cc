// The sample BBS directory that the run command starts the door in: every
// file a feature needs is there and in the shape that feature reads.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/download_list.h"
#include "door/journal_lines.h"
#include "kit/screen/local_screen.h"
#include "platform/line_reader.h"

namespace {

const std::string kSample = std::string(ZARK_SOURCE_DIR) + "/sample/";

// Reads the bytes unchanged, so CR LF pairs can be counted. A file that cannot be opened gives an
// empty string, not an error, so the callers' checks on the content have to catch it.
std::string Slurp(const std::string& name) {
  std::ifstream in(kSample + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(SampleTest, MainMenuScreensListEveryLetterAndLeaveThePromptFree) {
  LocalScreen screen;
  // Drawn on a screen first, because the checks are about where characters end up, not about the
  // order of bytes in the file.
  screen.Write(Slurp("main.ans"));
  std::string all;
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 80; ++column) all += static_cast<char>(screen.GetCell(row, column).ch);
    // The line break keeps a mark from matching across the end of one row and the start of the
    // next.
    all += '\n';
  }
  const std::string plain = Slurp("main.asc");
  for (char letter : std::string("ABCDEFGUXQ")) {
    const std::string mark = std::string("[") + letter + "]";
    EXPECT_NE(all.find(mark), std::string::npos) << letter;
    EXPECT_NE(plain.find(mark), std::string::npos) << letter;
  }
  // The menu's answer goes to row 10, column 33.
  for (int column = 33; column <= 40; ++column) EXPECT_EQ(screen.GetCell(10, column).ch, ' ') << column;
  // It stays clear of the status line on row 22.
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(screen.GetCell(22, column).ch, ' ') << column;
}

TEST(SampleTest, InformationFilesInBothVersions) {
  for (const char* name : {"speiser", "hynek", "berliner"}) {
    const std::string ansi = Slurp(std::string(name) + ".ans");
    const std::string plain = Slurp(std::string(name) + ".asc");
    EXPECT_FALSE(ansi.empty()) << name;
    EXPECT_FALSE(plain.empty()) << name;
    // The .ans version must hold at least one escape byte and the .asc version none.
    EXPECT_NE(ansi.find('\x1b'), std::string::npos) << name;
    EXPECT_EQ(plain.find('\x1b'), std::string::npos) << name;
    // Fewer lines than a page, so no pause cuts a screen in two.
    std::size_t lines = 0;
    // Counts CR LF pairs, stepping past both bytes each time; text after the last pair is not
    // counted.
    for (std::size_t at = plain.find("\r\n"); at != std::string::npos; at = plain.find("\r\n", at + 2)) ++lines;
    EXPECT_LE(lines, 20u) << name;
  }
}

TEST(SampleTest, DatabaseJournalAndDownloadList) {
  const std::string dat = Slurp("UFO.DAT");
  // An empty file would pass this check, so the next one asks for at least 24 records, which is
  // 4968 bytes.
  EXPECT_EQ(dat.size() % 207, 0u);
  EXPECT_GE(dat.size() / 207, 24u);

  LineReader journal(kSample + "ufo.jnl");
  int titles = 0, ends = 0;
  while (!journal.AtEnd()) {
    const std::string line = journal.ReadLine();
    // The bool adds 1 for a match and 0 otherwise.
    titles += IsTitleLine(line);
    ends += IsEndLine(line);
  }
  EXPECT_GE(titles, 3);
  EXPECT_EQ(titles, ends) << "every article has its end line";

  const std::vector<DownloadEntry> entries = ReadDownloadList(kSample + "download.ctl");
  // Stops here on a short list, since the loop below would pass on an empty one without checking
  // anything.
  ASSERT_GE(entries.size(), 2u);
  for (const DownloadEntry& e : entries) {
    EXPECT_TRUE(e.has_path);
    // Paths in the list are taken relative to the sample directory, and each must name a file this
    // user can read.
    EXPECT_EQ(access((kSample + e.path).c_str(), R_OK), 0) << e.path;
  }
}

TEST(SampleTest, ProtocolProgramsAndTheRemoteCall) {
  for (const char* name : {"xdown.bat", "ydown.bat", "zdown.bat"}) {
    // Being there is not enough: the programs need execute permission too.
    EXPECT_EQ(access((kSample + name).c_str(), X_OK), 0) << name;
  }
  // Eight characters and CR LF make the ten bytes, so the first line must be exactly this name.
  EXPECT_EQ(Slurp("DOOR.CFG").substr(0, 10), "DOOR.SYS\r\n");
  std::size_t lines = 0;
  const std::string doorsys = Slurp("DOOR.SYS");
  for (std::size_t at = doorsys.find("\r\n"); at != std::string::npos; at = doorsys.find("\r\n", at + 2)) ++lines;
  // Each of the 52 lines counts only if it ends in CR LF, the last one included.
  EXPECT_EQ(lines, 52u);
}
