/*
 * Checks the search against real files in a scratch folder, and the mask matcher against a table
 * of pairs. Modification times are set by hand, because files written in quick succession could
 * not be relied on to differ.
 */
#include "exchanger/find_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "testsupport/scratch_dir.h"

namespace {

void Age(const std::string& path, time_t when) {
  struct utimbuf t {when, when};
  ASSERT_EQ(utime(path.c_str(), &t), 0);
}

TEST(FindFileTest, NormalFilesOldestFirstCaseBlind) {
  ScratchDir dir;
  for (const char* n : {"c.ufo", "A.UFO", "B.Ufo", "notes.txt", ".hidden.UFO"}) WriteWholeFile(dir.File(n), "");
  // The directory's name fits the mask, so only its type keeps it out.
  mkdir(dir.File("DIR.UFO").c_str(), 0755);
  // Ages run against the alphabet, so a sort by name alone would fail.
  Age(dir.File("c.ufo"), 1000);
  Age(dir.File("B.Ufo"), 2000);
  Age(dir.File("A.UFO"), 3000);
  FileSearch search;
  EXPECT_EQ(FindFile(search, dir.path() + "/*.UFO"), "c.ufo");
  EXPECT_EQ(FindFile(search, ""), "B.Ufo");
  EXPECT_EQ(FindFile(search, ""), "A.UFO");
  EXPECT_EQ(FindFile(search, ""), "");
  // A finished search stays finished.
  EXPECT_EQ(FindFile(search, ""), "");
  EXPECT_EQ(FindFile(search, dir.path() + "/*.zip"), "");
  // A folder that cannot be opened gives no names and raises nothing.
  EXPECT_EQ(FindFile(search, dir.File("missing") + "/*.UFO"), "");
}

TEST(FindFileTest, Masks) {
  const struct {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.msg", "12.MSG", true},  {"*.msg", "12.msg.bak", false}, {"*.UFO*", "X.UFO.1", true},
      {"*", "anything", true},    {"?.msg", "1.msg", true},       {"?.msg", "12.msg", false},
      {"*.msg", ".msg", true},    {"A*B", "AxxB", true},          {"A*B", "AxxBx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskMatches(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

}  // namespace
