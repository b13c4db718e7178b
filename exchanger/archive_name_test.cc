#include "exchanger/archive_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testsupport/scratch_dir.h"
#include "testsupport/simulated_clock.h"

namespace {

DateTime At(int month, int day, int hour, int minute, int second) {
  return DateTime{1993, month, day, hour, minute, second};
}

TEST(ArchiveNameTest, MonthDaySecondsMinutes) {
  EXPECT_EQ(ArchiveName(At(12, 25, 10, 42, 37)), "12253742.UFO");
  EXPECT_EQ(ArchiveName(At(1, 5, 9, 3, 7)), "01050703.UFO");
  // Hours are not part of the name.
  EXPECT_EQ(ArchiveName(At(12, 25, 11, 42, 37)), ArchiveName(At(12, 25, 10, 42, 37)));
}

TEST(ArchiveNameTest, FreeNameWaitsPastAnArchiveStillWaiting) {
  ScratchDir dir;
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  SetFakeClock(At(12, 25, 10, 42, 37));
  EXPECT_EQ(FreeArchiveName(), "12253742.UFO");
  WriteWholeFile("12253742.ufo", "waiting");
  WriteWholeFile("12253842.UFO", "waiting too");
  EXPECT_EQ(FreeArchiveName(), "12253942.UFO");
  // A name an unfinished job has chosen counts as taken before it is made.
  const ReservedName reserved = [](const std::string& name) { return name == "12253942.UFO"; };
  EXPECT_EQ(FreeArchiveName(reserved), "12254042.UFO");
  EXPECT_EQ(FreeArchiveNameAfter("12253742.UFO", reserved), "12254042.UFO");
  ClearFakeClock();
  ASSERT_EQ(chdir(old_cwd), 0);
}

TEST(ArchiveNameTest, FurtherNamesFollowWithoutWaiting) {
  ScratchDir dir;
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  WriteWholeFile("12255842.UFO", "");
  WriteWholeFile("12255942.ufo", "");
  // The next second, past the names taken; over a minute's end; over the hour's.
  EXPECT_EQ(FreeArchiveNameAfter("12255742.UFO"), "12250043.UFO");
  EXPECT_EQ(FreeArchiveNameAfter("12255959.UFO"), "12250000.UFO");
  EXPECT_EQ(FreeArchiveNameAfter("01050703.UFO"), "01050803.UFO");
  ASSERT_EQ(chdir(old_cwd), 0);
}

}  // namespace
