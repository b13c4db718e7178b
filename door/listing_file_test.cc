#include "door/listing_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "door/current_record.h"
#include "door/listing_block.h"
#include "records/record_file.h"
#include "platform/error.h"
#include "platform/zip_archive.h"
#include "testsupport/scratch_dir.h"

namespace {

SightingRecord Numbered(int n) {
  SightingRecord r;
  r.Set(Field::Shape, "SHAPE " + std::to_string(n));
  return r;
}

std::string Database(int n) {
  std::string bytes;
  for (int i = 1; i <= n; ++i) bytes.append(Numbered(i).bytes.data(), kRecordSize);
  return bytes;
}

// A database of `records` varied records and a trailing fragment of `fragment` bytes.
std::string VariedDatabase(int records, std::size_t fragment) {
  std::string bytes;
  for (int n = 0; n < records; ++n) {
    SightingRecord r;
    r.Set(Field::Shape, n % 2 ? "saucer" : "DISC\x01\x1f");
    r.Set(Field::State, std::string(static_cast<std::size_t>(n % 11), 'A'));
    r.Set(Field::Comments, std::string(static_cast<std::size_t>(70 + n % 8), static_cast<char>('a' + n % 26)));
    bytes.append(r.bytes.begin(), r.bytes.end());
  }
  return bytes + std::string(fragment, 'F');
}

// The listing the record-by-record pass writes, and its last record.
std::string PlainListing(const std::string& database, SightingRecord* last = nullptr, std::size_t* count = nullptr) {
  std::string expected;
  ForEachRecord(database, [&](int32_t k, const SightingRecord& r) {
    AppendListingBlock(expected, r);
    if (last != nullptr) *last = r;
    if (count != nullptr) *count = static_cast<std::size_t>(k);
    return true;
  });
  return expected;
}

std::size_t CountLines(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
  return n;
}

}  // namespace

TEST(ListingFile, EveryRecordInOrderAndAnOldListingEmptied) {
  ScratchDir dir;
  WriteWholeFile(dir.File("UFO.DAT"), Database(3));
  WriteWholeFile(dir.File("UFO.$$$"), "LEFT FROM AN INTERRUPTED CALL\r\n");
  std::vector<int32_t> progress;
  WriteListing(dir.File("UFO.DAT"), dir.File("UFO.$$$"), [&](int32_t k) { progress.push_back(k); });
  const std::string listing = ReadWholeFile(dir.File("UFO.$$$"));
  std::string expected;
  for (int i = 1; i <= 3; ++i) AppendListingBlock(expected, Numbered(i));
  EXPECT_EQ(listing, expected);
  EXPECT_EQ(CountLines(listing), 51u);
  EXPECT_EQ(progress, (std::vector<int32_t>{1, 2, 3}));
}

TEST(ListingFile, AnEmptyDatabaseGivesAnEmptyListing) {
  ScratchDir dir;
  WriteListing(dir.File("UFO.DAT"), dir.File("UFO.$$$"));
  EXPECT_EQ(ReadWholeFile(dir.File("UFO.$$$")), "");
}

TEST(ListingFile, TheArchiveHoldsOneMemberReplacedEachTime) {
  ScratchDir dir;
  WriteWholeFile(dir.File("UFO.DAT"), Database(2));
  for (int round = 0; round < 2; ++round) {
    WriteListing(dir.File("UFO.DAT"), dir.File("UFO.$$$"));
    CompressListing(dir.File("UFO.$$$"), dir.File("DATA.ZIP"));
  }
  const std::vector<ZipMember> members = ZipListMembers(dir.File("DATA.ZIP"));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "UFO.$$$");
  EXPECT_EQ(members[0].size, ReadWholeFile(dir.File("UFO.$$$")).size());
}

TEST(ListingFile, AMissingListingIsARunTimeError) {
  ScratchDir dir;
  EXPECT_THROW(CompressListing(dir.File("NONE.$$$"), dir.File("DATA.ZIP")), DoorError);
}

// The listing formatted on several cores is byte for byte the record-by-record
// one: thousands of records over many blocks, comments of 75, 76 and 77
// characters, lower case and control bytes, a trailing fragment; the progress
// is told every record number in order, and the last record is the current one.
TEST(ListingFile, ParallelFormattingKeepsTheBytes) {
  ScratchDir dir;
  std::string bytes;
  for (int n = 0; n < 2600; ++n) {
    SightingRecord r;
    r.Set(Field::Shape, n % 2 ? "saucer" : "DISC\x01\x1f");
    r.Set(Field::State, std::string(static_cast<std::size_t>(n % 11), 'A'));
    r.Set(Field::Comments, std::string(static_cast<std::size_t>(70 + n % 8), static_cast<char>('a' + n % 26)));
    bytes.append(r.bytes.begin(), r.bytes.end());
  }
  bytes += std::string(130, 'F');  // a fragment that counts as record 2601
  WriteWholeFile(dir.File("UFO.DAT"), bytes);

  std::string expected;
  SightingRecord last;
  ForEachRecord(dir.File("UFO.DAT"), [&](int32_t, const SightingRecord& r) {
    AppendListingBlock(expected, r);
    last = r;
    return true;
  });
  std::vector<int32_t> told;
  WriteListing(dir.File("UFO.DAT"), dir.File("UFO.$$$"), [&](int32_t k) { told.push_back(k); });
  EXPECT_TRUE(ReadWholeFile(dir.File("UFO.$$$")) == expected);
  ASSERT_EQ(told.size(), 2601u);
  for (std::size_t i = 0; i < told.size(); ++i) ASSERT_EQ(told[i], static_cast<int32_t>(i + 1));
  EXPECT_TRUE(CurrentRecord.bytes == last.bytes);
}

// The whole step in one pipeline writes the listing of the record-by-record
// pass and an archive whose one member is that file (libzip inflates it and
// checks its CRC): no records, one, blocks of one record and of seven with the
// dictionary's lead records reaching back over several blocks, a trailing
// fragment that counts and one that does not, one worker and several. The
// progress is told every record in order and the last record is current.
TEST(ListingFile, TheWholeStepWritesTheListingAndItsArchive) {
  struct Case {
    int records;
    std::size_t fragment;
    int32_t block_records;
    int workers;
  };
  const Case cases[] = {{0, 0, 1024, 0},  {0, 150, 7, 3},    {1, 0, 1, 1},      {3, 0, 1024, 4},
                        {60, 0, 1, 4},    {200, 103, 7, 1},  {200, 104, 7, 4},  {2600, 130, 1024, 0},
                        {2600, 0, 25, 8}, {2048, 0, 1024, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.records << " records + " << c.fragment << " bytes, blocks of "
                                    << c.block_records << ", " << c.workers << " workers");
    ScratchDir dir;
    WriteWholeFile(dir.File("UFO.DAT"), VariedDatabase(c.records, c.fragment));
    SightingRecord last;
    last.Set(Field::Shape, "NOT READ");
    std::size_t records = 0;
    const std::string expected = PlainListing(dir.File("UFO.DAT"), &last, &records);
    CurrentRecord = last;  // what an empty database leaves
    std::vector<int32_t> told;
    WriteAndCompressListing(dir.File("UFO.DAT"), dir.File("UFO.$$$"), dir.File("DATA.ZIP"),
                            [&](int32_t k) { told.push_back(k); }, {c.workers, c.block_records});
    EXPECT_TRUE(ReadWholeFile(dir.File("UFO.$$$")) == expected);
    ASSERT_EQ(told.size(), records);
    for (std::size_t i = 0; i < told.size(); ++i) ASSERT_EQ(told[i], static_cast<int32_t>(i + 1));
    EXPECT_TRUE(CurrentRecord.bytes == last.bytes);
    const std::vector<ZipMember> members = ZipListMembers(dir.File("DATA.ZIP"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "UFO.$$$");
    EXPECT_EQ(members[0].size, expected.size());
    EXPECT_TRUE(ZipMemberMatchesFile(dir.File("DATA.ZIP"), "UFO.$$$", dir.File("UFO.$$$")));
  }
}

// A later listing replaces the member and keeps the archive's others; with
// the usual blocks (small ones, so that the listing's memory stays small, as
// pigz's are) the member is at most 2.5 % larger than the two steps one after
// the other make it.
TEST(ListingFile, TheWholeStepReplacesTheMemberNoLargerThanTheTwoSteps) {
  ScratchDir dir;
  WriteWholeFile(dir.File("UFO.DAT"), VariedDatabase(3000, 0));
  WriteListing(dir.File("UFO.DAT"), dir.File("TWO.$$$"));
  WriteWholeFile(dir.File("UFO.$$$"), "AN OLDER LISTING\r\n");
  CompressListing(dir.File("UFO.$$$"), dir.File("DATA.ZIP"));
  WriteWholeFile(dir.File("NOTE.TXT"), "kept");
  ZipAddOrReplace(dir.File("DATA.ZIP"), "NOTE.TXT", dir.File("NOTE.TXT"));
  WriteAndCompressListing(dir.File("UFO.DAT"), dir.File("UFO.$$$"), dir.File("DATA.ZIP"));
  CompressListing(dir.File("TWO.$$$"), dir.File("TWO.ZIP"));

  const std::vector<ZipMember> members = ZipListMembers(dir.File("DATA.ZIP"));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_TRUE(ZipMemberMatchesFile(dir.File("DATA.ZIP"), "UFO.$$$", dir.File("TWO.$$$")));
  EXPECT_TRUE(ZipMemberMatchesFile(dir.File("DATA.ZIP"), "NOTE.TXT", dir.File("NOTE.TXT")));
  const std::vector<ZipMember> two_step = ZipListMembers(dir.File("TWO.ZIP"));
  for (const ZipMember& m : members) {
    if (m.name == "UFO.$$$") {
      EXPECT_LE(m.compressed_size, two_step.at(0).compressed_size * 1025 / 1000);
    }
  }
}

namespace {

// Files may grow to `bytes` only, as a full disk lets them; a write past it
// fails with EFBIG instead of a signal.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

}  // namespace

// A failure on the way reaches the caller as the run-time error the
// straightforward steps give, and an earlier DATA.ZIP stays as it was, with
// no other file left beside it: the disk full at once, the file cut off
// mid-way, a database that cannot be read, the progress failing (as when
// the call ends) mid-way.
TEST(ListingFile, AFailureOnTheWayLeavesTheEarlierArchive) {
  enum class Failure { kDiskFull, kFileLimit, kUnreadable, kProgress };
  for (Failure failure : {Failure::kDiskFull, Failure::kFileLimit, Failure::kUnreadable, Failure::kProgress}) {
    SCOPED_TRACE(static_cast<int>(failure));
    ScratchDir dir;
    WriteWholeFile(dir.File("UFO.DAT"), VariedDatabase(3000, 0));
    WriteWholeFile(dir.File("UFO.$$$"), "AN OLDER LISTING\r\n");
    CompressListing(dir.File("UFO.$$$"), dir.File("DATA.ZIP"));
    const std::string archive = ReadWholeFile(dir.File("DATA.ZIP"));
    std::string listing = dir.File("UFO.$$$");
    if (failure == Failure::kDiskFull) listing = "/dev/full";
    if (failure == Failure::kUnreadable) {
      std::filesystem::remove(dir.File("UFO.DAT"));
      std::filesystem::create_directory(dir.File("UFO.DAT"));
    }
    auto run = [&](const std::function<void()>& step) -> int {
      try {
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == Failure::kFileLimit) limit = std::make_unique<FileSizeLimit>(1 << 20);
        step();
      } catch (const DoorError& e) {
        return e.number();
      } catch (const std::runtime_error&) {
        return -1;
      }
      return 0;
    };
    int32_t told = 0;
    auto progress = [&](int32_t k) {
      told = k;
      if (failure == Failure::kProgress && k == 1500) throw std::runtime_error("the call ended");
    };
    const int plain = run([&] { WriteListing(dir.File("UFO.DAT"), listing, progress); });
    ASSERT_NE(plain, 0);
    const int piped =
        run([&] { WriteAndCompressListing(dir.File("UFO.DAT"), listing, dir.File("DATA.ZIP"), progress, {4, 64}); });
    EXPECT_EQ(piped, plain);
    EXPECT_LT(told, 3000);
    EXPECT_TRUE(ReadWholeFile(dir.File("DATA.ZIP")) == archive);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DATA.ZIP", "UFO.$$$", "UFO.DAT"}));
  }
}
