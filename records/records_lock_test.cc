#include "records/records_lock.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "records/record_file.h"
#include "testsupport/scratch_dir.h"

namespace {

bool ReadableWithin(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

}  // namespace

TEST(RecordsLock, NestsWithinOneProcess) {
  ScratchDir dir;
  RecordsLock outer(dir.path());
  RecordsLock inner(dir.path() + "/.");  // the same directory, spelt otherwise
  SightingRecord r;
  r.Set(Field::Shape, "DISC");
  AppendRecord(dir.File("UFO.TMP"), r);  // takes the lock itself, nested
  SaveNewSighting(r, dir.path());
  EXPECT_EQ(RecordCount(dir.File("ufo.tmp")), 2);
}

TEST(RecordsLock, ExcludesOtherProcessesUntilReleased) {
  ScratchDir dir;
  int go[2], got[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(got), 0);
  auto held = std::make_unique<RecordsLock>(dir.path());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The parent's lock is not this process's: taking it here must wait.
    char c;
    if (read(go[0], &c, 1) != 1) _exit(2);
    { RecordsLock mine(dir.path()); }
    _exit(write(got[1], "x", 1) == 1 ? 0 : 3);
  }
  ASSERT_EQ(write(go[1], "g", 1), 1);
  EXPECT_FALSE(ReadableWithin(got[0], 300)) << "the child took a lock the parent holds";
  held.reset();
  EXPECT_TRUE(ReadableWithin(got[0], 5000)) << "the child never got the released lock";
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {go[0], go[1], got[0], got[1]}) close(fd);
}

TEST(RecordsLock, DirectoryOfARecordPath) {
  struct Case { const char* path; const char* dir; } cases[] = {
      {"UFO.DAT", "."}, {"/UFO.DAT", "/"}, {"a/b/UFO.DAT", "a/b"}, {"/tmp/x/UFO.TMP", "/tmp/x"}};
  for (const auto& c : cases) EXPECT_EQ(RecordsDirOf(c.path), c.dir) << c.path;
}

// A dangling link planted as UFO.LCK: a writer refuses it (an error naming
// the lock file) and never creates the file it points at.
TEST(RecordsLock, APlantedLinkIsNotFollowed) {
  ScratchDir dir;
  const std::string target = dir.File("elsewhere");
  ASSERT_EQ(symlink(target.c_str(), dir.File("UFO.LCK").c_str()), 0);
  SightingRecord r;
  r.Set(Field::Shape, "DISC");
  EXPECT_THROW(AppendRecord(dir.File("UFO.DAT"), r), DoorError);
  EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link's target was made";
  EXPECT_THROW(RecordsLock lock(dir.path()), DoorError);
}
