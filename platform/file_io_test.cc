/*
 * Exercises the descriptor owner, whole-file reading and writing, and replacement through a
 * temporary file, all against the real file system. Inner blocks end the life of an owner at a
 * chosen point, so that what its destructor did can be checked afterwards.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

namespace {

size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(FileIo, OwnedDescriptorClosesWhenItGoes) {
  // Kept outside the block, to ask about the number after its owner is gone.
  int fd;
  {
    OwnedFd owned = OpenFile("/dev/null", O_RDONLY);
    ASSERT_TRUE(owned.Valid());
    fd = owned.Get();
    OwnedFd moved = std::move(owned);
    EXPECT_FALSE(owned.Valid());
    EXPECT_EQ(moved.Get(), fd);
    // F_GETFD changes nothing and fails on a closed descriptor, so it shows whether the number is
    // still open.
    EXPECT_GE(fcntl(fd, F_GETFD), 0);
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "closed with its owner";
  OwnedFd missing = OpenFile("/nonexistent/file", O_RDONLY);
  EXPECT_FALSE(missing.Valid());
  EXPECT_EQ(missing.Close(), 0);
}

TEST(FileIo, WriteAllThenReadTheWholeFile) {
  ScratchDir dir;
  const std::string path = dir.File("DATA.BIN");
  // Larger than the 8192-byte read buffer, so the reading loop has to join at least 13 pieces. The
  // NUL and the 0x1A at the ends show that neither byte stops a read.
  std::string bytes(100000, 'x');
  bytes[0] = '\0';
  bytes.back() = '\x1a';
  {
    OwnedFd fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_EQ(WriteAll(fd.Get(), bytes), 0);
    ASSERT_EQ(fd.Close(), 0);
  }
  std::string back;
  EXPECT_EQ(ReadFileContents(path, back), 0);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(ReadFileContents(dir.File("MISSING"), back), ENOENT);
  EXPECT_EQ(WriteAll(-1, "x"), EBADF);
}

TEST(FileIo, TemporaryFileReplacesTheTargetOrLeavesNothing) {
  ScratchDir dir;
  const std::string target = dir.File("DOOR.SYS");
  {
    OwnedFd fd = OpenFile(target, O_WRONLY | O_CREAT);
    ASSERT_EQ(WriteAll(fd.Get(), "old"), 0);
  }
  {
    TemporaryFile temp(dir.path(), ".zark-");
    ASSERT_EQ(temp.Error(), 0);
    ASSERT_EQ(WriteAll(temp.Fd(), "new"), 0);
    ASSERT_EQ(temp.Finish(), 0);
    ASSERT_EQ(temp.RenameOver(target), 0);
  }
  std::string text;
  ASSERT_EQ(ReadFileContents(target, text), 0);
  EXPECT_EQ(text, "new");
  EXPECT_EQ(EntriesIn(dir.path()), 1u) << "the temporary file became the target";
  {
    // Neither finished nor renamed, so the destructor both closes and unlinks it.
    TemporaryFile abandoned(dir.path(), ".zark-");
    ASSERT_EQ(WriteAll(abandoned.Fd(), "half"), 0);
  }
  EXPECT_EQ(EntriesIn(dir.path()), 1u) << "one that never got there is removed";
  ASSERT_EQ(ReadFileContents(target, text), 0);
  EXPECT_EQ(text, "new");
  // The folder is not created on demand, and RenameOver then returns the creation error without
  // touching the target.
  TemporaryFile nowhere(dir.File("no/such/folder"), ".zark-");
  EXPECT_EQ(nowhere.Error(), ENOENT);
  EXPECT_NE(nowhere.RenameOver(target), 0);
}

}  // namespace
