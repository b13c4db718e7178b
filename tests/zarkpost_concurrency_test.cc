// Doors saving sightings while the exchanger packs ufo.tmp: every sighting
// ends up in exactly one archive or in the next ufo.tmp.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "records/record_file.h"
#include "support/exchanger_network.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDoors = 3;
constexpr int kSightingsPerDoor = 250;

TEST(ZarkpostConcurrencyTest, DoorsAppendingWhileThePackingRuns) {
  ScratchDir root;
  TestNode node = MakeTestNode(root.File("door"), 1, 234, 56);
  WriteNodeList(node, {});
  std::vector<pid_t> doors;
  // However the test ends, no door outlives it.
  struct Reaper {
    // A reference, so that doors started later are covered too; a pid set to 0 is already reaped
    // and skipped.
    std::vector<pid_t>& pids;
    ~Reaper() {
      for (pid_t pid : pids)
        if (pid > 0) {
          kill(pid, SIGKILL);
          waitpid(pid, nullptr, 0);
        }
    }
  } reaper{doors};
  for (int d = 0; d < kDoors; ++d) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child must leave through _exit: an exception or a return would unwind its copy of the
      // test and run Reaper, killing the doors started before it.
      try {
        for (int i = 0; i < kSightingsPerDoor; ++i) {
          SaveNewSighting(TaggedSighting("D" + std::to_string(d) + "-" + std::to_string(i)), node.dir);
          // The sleeps alone keep a door busy for 250 * 8 ms = 2 s, so that packing runs overlap
          // the saving.
          usleep(8000);
        }
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    doors.push_back(pid);
  }
  int runs = 0;
  // Doors are polled without blocking after each run, so packing goes on until the last one has
  // ended.
  for (int alive = kDoors; alive > 0;) {
    const ZarkpostOutput r = RunZarkpost(node.dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ++runs;
    for (pid_t& pid : doors) {
      int status = 0;
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --alive;
      }
    }
  }
  EXPECT_GE(runs, 2);

  std::map<std::string, int> seen;
  int archives = 0;
  for (const auto& e : fs::directory_iterator(node.dir)) {
    if (e.path().extension() != ".UFO") continue;
    ++archives;
    for (const auto& s : ArchivedShapes(e.path().string())) ++seen[s];
  }
  // Sightings saved after the last run's packing are still here, and count as well.
  const std::string ufo_tmp = node.dir + "/UFO.TMP";
  if (fs::exists(ufo_tmp))
    for (const auto& s : ShapesOf(ufo_tmp)) ++seen[s];
  EXPECT_GE(archives, 1);
  int total = 0;
  for (int d = 0; d < kDoors; ++d)
    for (int i = 0; i < kSightingsPerDoor; ++i) {
      const std::string tag = "D" + std::to_string(d) + "-" + std::to_string(i);
      EXPECT_EQ(seen[tag], 1) << tag;
      total += seen[tag];
    }
  // The lookups above added any missing tag with count 0, so a size over 3 * 250 = 750 means a
  // shape no door saved.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDoors * kSightingsPerDoor));
  EXPECT_EQ(RecordCount(node.dir + "/UFO.DAT"), kDoors * kSightingsPerDoor);
}

}  // namespace
