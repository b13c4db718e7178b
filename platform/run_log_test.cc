/*
 * Checks the log line against fixed strings and the appending against real files in a scratch
 * directory. The append test sets a fake clock so that whole lines can be compared, and clears it
 * again; the failure test looks only at return values and at the file behind the link, so it needs
 * no fixed time.
 */
#include "platform/run_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "testsupport/scratch_dir.h"

namespace {

TEST(RunLogTest, LineNamesTimeNodeProgramErrorAndFile) {
  const DateTime when{2024, 5, 1, 2, 15, 7};
  // Entries are filled by position: program, node, number, text, subject. Swapping two string
  // members of RunLogEntry would still compile, and these cases would catch it.
  const struct {
    RunLogEntry entry;
    std::string line;
  } cases[] = {
      {{"zarkpost", "-", 76, "Path not found", "/var/spool/fido/netmail"},
       "2024-05-01 02:15:07 node - zarkpost: error 76 Path not found: /var/spool/fido/netmail\n"},
      {{"zarkane", "3", 53, "File not found", "DOOR.CFG"},
       "2024-05-01 02:15:07 node 3 zarkane: error 53 File not found: DOOR.CFG\n"},
      {{"zarkpost", "", 6, "Overflow", ""}, "2024-05-01 02:15:07 node - zarkpost: error 6 Overflow\n"},
      // A name from outside stays on its one line.
      {{"zarkpost", "-", 64, "Bad file name", "in/a\nb\x1b[2J.UFO"},
       "2024-05-01 02:15:07 node - zarkpost: error 64 Bad file name: in/a\\x0ab\\x1b[2J.UFO\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunLogLine(when, c.entry), c.line);
}

TEST(RunLogTest, AppendsToTheLogOfAnySpelling) {
  ScratchDir dir;
  SetFakeClock(DateTime{2024, 5, 1, 2, 15, 7});
  EXPECT_EQ(AppendRunLog({"zarkpost", "-", 53, "File not found", "node.dat"}, dir.path()), 0);
  EXPECT_EQ(ReadWholeFile(dir.File("ZARK.LOG")), "2024-05-01 02:15:07 node - zarkpost: error 53 File not found: node.dat\n");
  // The second append must find the log under its new spelling. The check that ZARK.LOG is gone
  // needs a file system that tells upper from lower case.
  ASSERT_EQ(rename(dir.File("ZARK.LOG").c_str(), dir.File("zark.log").c_str()), 0);
  EXPECT_EQ(AppendRunLog({"zarkane", "2", 70, "Permission denied", "DOOR.SYS"}, dir.path()), 0);
  ClearFakeClock();
  EXPECT_FALSE(std::filesystem::exists(dir.File("ZARK.LOG")));
  EXPECT_EQ(ReadWholeFile(dir.File("zark.log")),
            "2024-05-01 02:15:07 node - zarkpost: error 53 File not found: node.dat\n"
            "2024-05-01 02:15:07 node 2 zarkane: error 70 Permission denied: DOOR.SYS\n");
}

TEST(RunLogTest, PlantedLinkAndMissingFolderAreReportedNotFollowed) {
  ScratchDir dir;
  WriteWholeFile(dir.File("victim"), "keep");
  ASSERT_EQ(symlink(dir.File("victim").c_str(), dir.File("ZARK.LOG").c_str()), 0);
  EXPECT_NE(AppendRunLog({"zarkpost", "-", 53, "File not found", "x"}, dir.path()), 0);
  EXPECT_EQ(ReadWholeFile(dir.File("victim")), "keep");
  // O_CREAT makes a file but no folder, hence ENOENT. A failed append also sends its line to the
  // system log of the machine running the test.
  EXPECT_EQ(AppendRunLog({"zarkpost", "-", 53, "File not found", "x"}, dir.File("gone")), ENOENT);
}

}  // namespace
