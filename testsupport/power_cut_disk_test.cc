#include "testsupport/power_cut_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "testsupport/scratch_dir.h"

namespace {

void Put(const std::string& path, const std::string& text, bool sync) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  if (sync) SyncToDisk(fd);
  close(fd);
}

void SyncDir(const std::string& dir) { SyncDirectory(dir); }

TEST(PowerCutDisk, KeepsOnlyWhatWasSynced) {
  ScratchDir dir;
  Put(dir.File("OLD"), "old", false);
  Put(dir.File("KEPT"), "before", false);
  PowerCutDisk disk(dir.path());                  // all of that counts as on disk
  Put(dir.File("NEVER"), "data", false);          // neither data nor name synced
  Put(dir.File("NONAME"), "data", true);          // data synced, its folder not
  Put(dir.File("KEPT"), "after", false);          // old name, new data not synced
  Put(dir.File("NEWNAME.TMP"), "renamed", true);  // renamed over OLD, folder not synced
  std::rename(dir.File("NEWNAME.TMP").c_str(), dir.File("OLD").c_str());
  std::map<std::string, std::string> want = {{"KEPT", "before"}, {"OLD", "old"}};
  EXPECT_EQ(disk.OnDisk(), want);

  SyncDir(dir.path());  // now the names count: NEVER's data never did
  want = {{"KEPT", "before"}, {"NEVER", ""}, {"NONAME", "data"}, {"OLD", "renamed"}};
  EXPECT_EQ(disk.OnDisk(), want);
  disk.PowerCutNow();
  EXPECT_EQ(disk.Live(), want);
}

TEST(PowerCutDisk, ThePowerGoesAtTheChosenSyncAndNothingAfterReachesTheDisk) {
  ScratchDir dir;
  PowerCutDisk disk(dir.path());
  disk.CutAtSync(2);
  Put(dir.File("A"), "a", true);
  EXPECT_THROW(Put(dir.File("B"), "b", true), PowerCut);
  EXPECT_TRUE(disk.Cut());
  SyncDir(dir.path());  // the machine is off
  EXPECT_TRUE(disk.OnDisk().empty());
}

}  // namespace
