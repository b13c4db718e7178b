#include "door/listing_file.h"

#include <gtest/gtest.h>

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
