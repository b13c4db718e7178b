/*
 * Exercises counting, reading, appending, saving, walking, rewriting and deleting records on real
 * files in scratch folders. Numbered records are laid down as raw bytes, one operation runs, and
 * the resulting file is compared byte for byte, so a shifted or damaged neighbour shows up as well
 * as a wrong target. Trailing fragments on both sides of the rounding edge recur throughout. The
 * last tests provoke a full disk through a file size limit and a denied write through permissions,
 * and check that the data survives.
 */
#include "records/record_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "records/record_delete.h"
#include "testsupport/scratch_dir.h"

namespace {

// The number goes into two fields so that records differ from one another and a misplaced one
// fails a byte comparison.
SightingRecord Numbered(int n) {
  SightingRecord r;
  r.Set(Field::Shape, "SHAPE " + std::to_string(n));
  r.Set(Field::Comments, "record number " + std::to_string(n));
  return r;
}

std::string Bytes(const SightingRecord& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

// Both ends are included, so Records(1, 1) is a single record.
std::string Records(int first, int last) {
  std::string out;
  for (int n = first; n <= last; ++n) out += Bytes(Numbered(n));
  return out;
}

// Gives 0 when the job throws nothing, so a missing error fails a comparison with the expected
// number. Exceptions other than DoorError pass through.
int ErrorNumberOf(const std::function<void()>& job) {
  try {
    job();
  } catch (const DoorError& e) {
    return e.number();
  }
  return 0;
}

// Makes writes past `limit` bytes fail as on a full disk, for one scope.
class FileSizeLimit {
 public:
  // Crossing the limit raises SIGXFSZ, which kills the process by default; with the signal ignored
  // the write fails with an error instead. Only the soft limit is lowered, so the destructor can
  // raise it again without privileges.
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // The limit goes back first, while the signal is still ignored.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int);
};

}  // namespace

TEST(RecordFile, MissingFileCountsZeroAndIsCreatedUpperCase) {
  ScratchDir dir;
  EXPECT_EQ(RecordCount(dir.File("ufo.dat")), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.File("UFO.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  // The lower-case name must not exist: the file was created under the upper-case name alone, not
  // under the spelling asked for.
  EXPECT_NE(stat(dir.File("ufo.dat").c_str(), &st), 0);
}

TEST(RecordFile, CountRoundsTrailingFragment) {
  ScratchDir dir;
  // Half a record is 103.5 bytes, so 103 rounds down and 104 rounds up. The same two lengths after
  // ten whole records show that the rounding applies to the tail.
  struct Case { std::size_t length; int32_t count; } cases[] = {
      {0, 0}, {103, 0}, {104, 1}, {207, 1}, {2070, 10}, {2070 + 103, 10}, {2070 + 104, 11}, {2070 + 206, 11},
  };
  for (const auto& c : cases) {
    WriteWholeFile(dir.File("UFO.DAT"), std::string(c.length, 'x'));
    EXPECT_EQ(RecordCount(dir.File("UFO.dat")), c.count) << c.length;
  }
}

TEST(RecordFile, ReadGivesStoredRecordAndZeroFillsFragment) {
  ScratchDir dir;
  // The fragment of 150 bytes is long enough to count as record 3, and reading it must add 57 zero
  // bytes to reach 207.
  const std::string fragment = Bytes(Numbered(3)).substr(0, 150);
  WriteWholeFile(dir.File("ufo.dat"), Records(1, 2) + fragment);
  EXPECT_EQ(Bytes(ReadRecord(dir.File("UFO.DAT"), 2)), Bytes(Numbered(2)));
  EXPECT_EQ(ReadRecord(dir.File("UFO.DAT"), 1).Get(Field::Shape), "SHAPE 1" + std::string(18, ' '));
  EXPECT_EQ(Bytes(ReadRecord(dir.File("ufo.DAT"), 3)), fragment + std::string(57, '\0'));
  for (int32_t bad : {0, -1})
    EXPECT_EQ(ErrorNumberOf([&] { ReadRecord(dir.File("ufo.dat"), bad); }), err::kBadRecordNumber) << bad;
}

TEST(RecordFile, AppendLandsAfterTheCountedRecords) {
  ScratchDir dir;
  // With 104 stray bytes the count is 11, so the new record starts at 2277 and the 103 bytes
  // between the fragment and it remain as a gap.
  struct Case { std::size_t fragment; std::size_t record_offset; } cases[] = {
      {0, 2070},          // ten whole records: the append is number 11
      {103, 2070},        // a short fragment is written over
      {104, 2070 + 207},  // a long fragment counts; the gap before it stays
  };
  for (const auto& c : cases) {
    WriteWholeFile(dir.File("UFO.DAT"), Records(1, 10) + std::string(c.fragment, 'f'));
    AppendRecord(dir.File("ufo.dat"), Numbered(99));
    const std::string file = ReadWholeFile(dir.File("UFO.DAT"));
    ASSERT_EQ(file.size(), c.record_offset + kRecordSize) << c.fragment;
    EXPECT_EQ(file.substr(c.record_offset), Bytes(Numbered(99))) << c.fragment;
    EXPECT_EQ(file.substr(0, 2070), Records(1, 10));
  }
}

TEST(RecordFile, SaveCountsEachFileOnItsOwn) {
  ScratchDir dir;
  // UFO.TMP does not exist yet, so the same sighting becomes record 501 in one file and record 1
  // in the other.
  WriteWholeFile(dir.File("UFO.DAT"), Records(1, 500));
  SaveNewSighting(Numbered(501), dir.path());
  EXPECT_EQ(RecordCount(dir.File("UFO.DAT")), 501);
  EXPECT_EQ(Bytes(ReadRecord(dir.File("UFO.DAT"), 501)), Bytes(Numbered(501)));
  EXPECT_EQ(ReadWholeFile(dir.File("UFO.TMP")), Bytes(Numbered(501)));
  // An existing ufo.tmp of another spelling is used, not doubled.
  rename(dir.File("UFO.TMP").c_str(), dir.File("ufo.tmp").c_str());
  SaveNewSighting(Numbered(502), dir.path());
  EXPECT_EQ(ReadWholeFile(dir.File("ufo.tmp")), Records(501, 502));
  EXPECT_EQ(RecordCount(dir.File("UFO.DAT")), 502);
}

TEST(RecordFile, FullPassStreamsEveryRecordOnce) {
  ScratchDir dir;
  // This makes 637 whole records, and the 120-byte fragment counts as number 638. The pass
  // therefore reads blocks of 316, 316 and 6 records, the last one padded with 87 zero bytes.
  const int total = kRecordsPerBlock * 2 + 5;  // crosses block edges
  const std::string fragment(120, 'z');
  WriteWholeFile(dir.File("UFO.DAT"), Records(1, total) + fragment);
  std::vector<int32_t> numbers;
  bool all_match = true;
  ForEachRecord(dir.File("ufo.dat"), [&](int32_t k, const SightingRecord& r) {
    numbers.push_back(k);
    const std::string want = k <= total ? Bytes(Numbered(k)) : fragment + std::string(87, '\0');
    all_match = all_match && Bytes(r) == want;
    return true;
  });
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(total + 1));
  for (std::size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], static_cast<int32_t>(i + 1));
  EXPECT_TRUE(all_match);

  int visited = 0;
  // The visitor counts before it answers, so the record that stops the pass is included: 7 visits,
  // not 6.
  ForEachRecord(dir.File("UFO.DAT"), [&](int32_t k, const SightingRecord&) { ++visited; return k < 7; });
  EXPECT_EQ(visited, 7);
}

TEST(RecordFile, WriteBackReplacesOneRecordInPlace) {
  ScratchDir dir;
  WriteWholeFile(dir.File("UFO.DAT"), Records(1, 5));
  WriteRecord(dir.File("ufo.dat"), 3, Numbered(33));
  EXPECT_EQ(ReadWholeFile(dir.File("UFO.DAT")), Records(1, 2) + Bytes(Numbered(33)) + Records(4, 5));
  // These are the nearest numbers outside 1..5. Number 6 would land exactly at the end of the
  // file, so the size check below proves that a rewrite cannot turn into an append.
  for (int32_t bad : {0, 6})
    EXPECT_EQ(ErrorNumberOf([&] { WriteRecord(dir.File("ufo.dat"), bad, Numbered(1)); }), err::kBadRecordNumber) << bad;
  EXPECT_EQ(ReadWholeFile(dir.File("UFO.DAT")).size(), 5 * kRecordSize);
}

TEST(RecordFile, DeleteMovesLaterRecordsDown) {
  ScratchDir dir;
  // The last field is the count before the delete, so it stays the same whether or not d hits a
  // record. Of the fragments, 50 bytes after two records round down and vanish from the copy,
  // while 110 bytes round up and gain 97 zero bytes.
  struct Case { int32_t d; std::string before; std::string after; int32_t count; } cases[] = {
      {3, Records(1, 5), Records(1, 2) + Records(4, 5), 5},
      {1, Records(1, 3), Records(2, 3), 3},
      {3, Records(1, 3), Records(1, 2), 3},
      {0, Records(1, 3), Records(1, 3), 3},
      {9, Records(1, 3), Records(1, 3), 3},
      {-4, Records(1, 3), Records(1, 3), 3},
      // Fragments follow the counting rule.
      {9, Records(1, 2) + std::string(50, 'f'), Records(1, 2), 2},
      {9, Records(1, 2) + std::string(110, 'f'), Records(1, 2) + std::string(110, 'f') + std::string(97, '\0'), 3},
      {0, "", "", 0},
  };
  for (const auto& c : cases) {
    WriteWholeFile(dir.File("ufo.dat"), c.before);
    EXPECT_EQ(DeleteRecord(dir.File("UFO.DAT"), c.d), c.count) << c.d;
    EXPECT_EQ(ReadWholeFile(dir.File("ufo.dat")), c.after) << c.d;
  }
  // Nothing is left behind but the database and its lock file.
  std::vector<std::string> names;
  // The listing would reveal a leftover temporary copy, and also a second data file created under
  // the upper-case name used for the delete.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"UFO.LCK", "ufo.dat"}));
}

TEST(RecordFile, DeleteKeepsTheFilesPermissions) {
  ScratchDir dir;
  WriteWholeFile(dir.File("UFO.DAT"), Records(1, 3));
  // Set by chmod because the umask could strip the group write bit at creation. The temporary copy
  // starts out with owner access alone, so 0664 survives only if the mode is carried over.
  chmod(dir.File("UFO.DAT").c_str(), 0664);
  DeleteRecord(dir.File("UFO.DAT"), 2);
  struct stat st;
  ASSERT_EQ(stat(dir.File("UFO.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

TEST(RecordFile, DeleteThroughALinkReplacesTheFileItNames) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.File("shared").c_str(), 0755), 0);
  WriteWholeFile(dir.File("shared/UFO.DAT"), Records(1, 3));
  ASSERT_EQ(symlink("shared/UFO.DAT", dir.File("UFO.DAT").c_str()), 0);
  EXPECT_EQ(DeleteRecord(dir.File("ufo.dat"), 2), 3);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not tell whether the rename had
  // replaced the link with a plain file.
  ASSERT_EQ(lstat(dir.File("UFO.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadWholeFile(dir.File("shared/UFO.DAT")), Records(1, 1) + Records(3, 3));
}

TEST(RecordFile, FullDiskLeavesTheDatabaseWhole) {
  ScratchDir dir;
  const std::string before = Records(1, 10);
  WriteWholeFile(dir.File("UFO.DAT"), before);
  {
    // The first 100 bytes of record 11 still fit under this limit, so the append can tear, and the
    // file must be cut back to 2070 bytes.
    FileSizeLimit full(before.size() + 100);
    EXPECT_EQ(ErrorNumberOf([&] { AppendRecord(dir.File("UFO.DAT"), Numbered(11)); }), err::kDiskFull);
  }
  EXPECT_EQ(ReadWholeFile(dir.File("UFO.DAT")), before);
  {
    // Nine remaining records need 1863 bytes, so the copy fails before the rename and the original
    // is never replaced.
    FileSizeLimit full(1000);  // the delete's copy cannot be written
    EXPECT_EQ(ErrorNumberOf([&] { DeleteRecord(dir.File("UFO.DAT"), 2); }), err::kDiskFull);
  }
  EXPECT_EQ(ReadWholeFile(dir.File("UFO.DAT")), before);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u);  // UFO.DAT and UFO.LCK, no stray copy
}

// Which of the read-only checks failed (0: none).
int ReadOnlyFailures(const ScratchDir& dir) {
  // Each check has its own number because the result may travel as a child's exit status, where a
  // test assertion would not reach the parent.
  if (RecordCount(dir.File("UFO.DAT")) != 2) return 1;  // reading still works
  if (ErrorNumberOf([&] { AppendRecord(dir.File("UFO.DAT"), Numbered(3)); }) != err::kPermissionDenied) return 2;
  // Counting a missing file creates it, so even this read needs a writable folder.
  if (ErrorNumberOf([&] { RecordCount(dir.File("ufo.tmp")); }) != err::kPermissionDenied) return 3;
  if (ErrorNumberOf([&] { DeleteRecord(dir.File("UFO.DAT"), 1); }) != err::kPermissionDenied) return 4;
  return 0;
}

TEST(RecordFile, ReadOnlyDirectoryGivesPermissionDenied) {
  ScratchDir dir;
  WriteWholeFile(dir.File("UFO.DAT"), Records(1, 2));
  // The file must exist before the folder loses its write permission on the next line.
  chmod(dir.File("UFO.DAT").c_str(), 0444);
  chmod(dir.path().c_str(), 0555);
  if (geteuid() != 0) {
    EXPECT_EQ(ReadOnlyFailures(dir), 0);
  } else {
    // Root may write anywhere: check as an ordinary user in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group is dropped first, since a process that has given up root may no longer change
      // it. Status 99 stays apart from the check numbers 1 to 4, and _exit skips destructors, so
      // the child does not clean up the scratch folder its parent still uses.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
      _exit(ReadOnlyFailures(dir));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(ReadWholeFile(dir.File("UFO.DAT")), Records(1, 2));
}
