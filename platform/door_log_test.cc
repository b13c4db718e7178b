/*
 * Checks the exact text of a log line, then real appends in a temporary directory. AppendRunLog
 * takes no directory, so the second test has to change the working directory of the whole process
 * and change it back.
 */
#include "platform/door_log.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(DoorLogTest, LineNamesTimeNodeProgramErrorAndFile) {
  // The values fill year to second in the order of declaration; millisecond and weekday keep their
  // defaults and do not appear in the line.
  DateTime when{2026, 3, 5, 7, 4, 9};
  EXPECT_EQ(RunLogLine(when, 3, "zarkane", 53, "DOOR.CFG"),
            "2026-03-05 07:04:09 node 3 zarkane: error 53 File not found: DOOR.CFG");
  EXPECT_EQ(RunLogLine(when, 0, "zarkane", 99, ""), "2026-03-05 07:04:09 node 0 zarkane: error 99 Undefined error");
}

TEST(DoorLogTest, AppendsToAnExistingLogOfAnySpelling) {
  // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
  char tmpl[] = "/tmp/zark-log-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  { std::ofstream(dir + "/zark.log") << "earlier\n"; }
  EXPECT_TRUE(AppendRunLog(2, "zarkane", 70, "UFO.TMP"));
  EXPECT_TRUE(AppendRunLog(2, "zarkane", 64, "X.SYS"));
  // Goes back before the checks, so that the directory can be removed and later tests start where
  // they expect to.
  ASSERT_EQ(chdir(cwd), 0);
  std::ifstream in(dir + "/zark.log");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  // Searching backwards from position 0 can match only at the very start, which shows that the old
  // line was neither overwritten nor moved.
  EXPECT_EQ(text.rfind("earlier\n", 0), 0u);
  EXPECT_NE(text.find(" node 2 zarkane: error 70 Permission denied: UFO.TMP\n"), std::string::npos);
  EXPECT_NE(text.find(" node 2 zarkane: error 64 Bad file name: X.SYS\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "/ZARK.LOG"));
  std::filesystem::remove_all(dir);
}

}  // namespace
