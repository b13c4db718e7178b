#include "dropfiles/drop_text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dropfiles/drop_path.h"
#include "testsupport/drop_test_support.h"

using namespace droptest;

namespace {

class DropTextFileTest : public DropFileTest {};

TEST_F(DropTextFileTest, LineEndsOfEveryKindAndCtrlZ) {
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"A\r\nB\r\n", {"A", "B", ""}},
      {"A\nB\n", {"A", "B", ""}},
      {"A\rB", {"A", "B", ""}},
      {"A\r\n\r\nC", {"A", "", "C"}},
      {"A\r\nB\x1a junk\r\n", {"A", "B", ""}},
      {"  A  \n", {"A", "", ""}},
      {"", {"", "", ""}},
  };
  for (const auto& c : cases) {
    Spill(Path("X.SYS"), c.bytes);
    EXPECT_EQ(ReadDropLines(Path("X.SYS"), 3), c.lines) << c.bytes;
  }
  Spill(Path("X.SYS"), "  A  \n");
  EXPECT_EQ(ReadDropLines(Path("X.SYS"), 1, /*trim=*/false)[0], "  A  ");
}

TEST_F(DropTextFileTest, WritingReplacesTheFileWholeAndLeavesNoTemporary) {
  Spill(Path("DOOR.SYS"), "old contents that are longer\r\n");
  chmod(Path("DOOR.SYS").c_str(), 0640);
  WriteDropLines(Path("DOOR.SYS"), {"one", "", "three"});
  EXPECT_EQ(Slurp(Path("DOOR.SYS")), "one\r\n\r\nthree\r\n");
  struct stat st{};
  ASSERT_EQ(stat(Path("DOOR.SYS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the BBS keeps its permissions
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(DropTextFileTest, ALinkedDropFileIsWrittenAtItsTarget) {
  std::filesystem::create_directory(Path("real"));
  Spill(Path("real/DOOR.SYS"), "x\r\n");
  std::filesystem::create_symlink(Path("real/DOOR.SYS"), Path("DOOR.SYS"));
  WriteDropLines(Path("DOOR.SYS"), {"new"});
  EXPECT_TRUE(std::filesystem::is_symlink(Path("DOOR.SYS")));
  EXPECT_EQ(Slurp(Path("real/DOOR.SYS")), "new\r\n");
}

TEST_F(DropTextFileTest, AFailedReplaceIsAnErrorAndLeavesNoTemporary) {
  // A directory in the drop file's place cannot be renamed over.
  std::filesystem::create_directory(Path("DOOR.SYS"));
  Spill(Path("DOOR.SYS/keep"), "x");
  DoorError e = ErrorOf([&] { WriteDropLines(Path("DOOR.SYS"), {"new"}); });
  EXPECT_NE(e.number(), 0);
  EXPECT_EQ(Slurp(Path("DOOR.SYS/keep")), "x");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);

  // No directory to put the file in: Path not found.
  EXPECT_EQ(ErrorOf([&] { WriteDropLines(Path("none/DOOR.SYS"), {"new"}); }).number(), 76);
}

TEST_F(DropTextFileTest, PathsResolveCaseBlindRelativeOrAbsolute) {
  std::filesystem::create_directory(Path("Node1"));
  Spill(Path("Node1/door.sys"), "x");
  EXPECT_EQ(FindDropFile(dir_ + "/NODE1/DOOR.SYS"), Path("Node1/door.sys"));
  EXPECT_EQ(FindDropFile(dir_ + "\\node1\\Door.Sys"), Path("Node1/door.sys"));
  EXPECT_EQ(FindDropFile(dir_ + "/node2/DOOR.SYS"), "");
  EXPECT_EQ(FindDropFile(dir_ + "/NODE1"), "");  // a directory is not a drop file
  EXPECT_EQ(DropFileForWriting(dir_ + "/node1/new.sys"), Path("Node1/NEW.SYS"));
  EXPECT_EQ(ReplaceTail(dir_ + "/USERINFO.DAT", 12, "DOOR.SYS"), dir_ + "/DOOR.SYS");
  EXPECT_EQ(ReplaceTail("DAT", 12, "DOOR.SYS"), "DOOR.SYS");

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(Path("Node1").c_str()), 0);
  std::string found = FindDropFile("DOOR.SYS");
  EXPECT_EQ(chdir(cwd), 0);
  EXPECT_TRUE(found == "door.sys" || found == "./door.sys") << found;
}

// The configured path comes upper-cased. Where a folder has two spellings
// on disk (the door's own NODES beside a launch script's nodes), the one that
// holds the drop file is meant, in reading and in writing back.
TEST_F(DropTextFileTest, OfTwoSpellingsTheFolderThatHoldsTheFileIsMeant) {
  std::filesystem::create_directories(Path("NODES/7"));
  std::filesystem::create_directories(Path("nodes/7"));
  Spill(Path("nodes/7/DOOR.SYS"), "x");
  EXPECT_EQ(FindDropFile(dir_ + "/NODES/7/DOOR.SYS"), Path("nodes/7/DOOR.SYS"));
  EXPECT_EQ(DropFileForWriting(dir_ + "/NODES/7/DOOR.SYS"), Path("nodes/7/DOOR.SYS"));
  // With the file in neither, the spelling written is the folder to write in.
  EXPECT_EQ(FindDropFile(dir_ + "/NODES/7/DORINFO1.DEF"), "");
  EXPECT_EQ(DropFileForWriting(dir_ + "/NODES/7/DORINFO1.DEF"), Path("NODES/7/DORINFO1.DEF"));
}

}  // namespace
