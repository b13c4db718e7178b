#include "records/record_scan.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"
#include "records/record_file.h"

namespace {

std::string Numbered(int n) {
  SightingRecord r;
  r.Set(Field::Shape, "SHAPE " + std::to_string(n));
  r.Set(Field::Comments, "record number " + std::to_string(n));
  return std::string(r.bytes.begin(), r.bytes.end());
}

// What the plain full pass sees: numbers and bytes of every record, in order.
std::vector<std::pair<int32_t, std::string>> PlainPass(const std::string& path) {
  std::vector<std::pair<int32_t, std::string>> seen;
  ForEachRecord(path, [&](int32_t k, const SightingRecord& r) {
    seen.emplace_back(k, std::string(r.bytes.begin(), r.bytes.end()));
    return true;
  });
  return seen;
}

struct Shape {
  int records;
  int fragment;  // bytes of a trailing fragment
};

// Whole files, fragments that count (104 bytes and more) and do not, one record,
// none; blocks of 7 records end in the middle of pages, so neighbouring blocks
// share pages; 1 and 4 workers.
const Shape kShapes[] = {{0, 0}, {1, 0}, {0, 150}, {100, 0}, {100, 103}, {100, 104}, {1001, 206}};
const int32_t kBlockSizes[] = {1, 7, 1024};
// Up to more workers than some files have blocks.
const int kWorkers[] = {1, 4, 16};

}  // namespace

TEST(RecordScan, EveryBlockOnceWithTheBytesOfThePlainPass) {
  for (const Shape& shape : kShapes) {
    ScratchDir dir;
    std::string bytes;
    for (int n = 1; n <= shape.records; ++n) bytes += Numbered(n);
    bytes += Numbered(shape.records + 1).substr(0, static_cast<std::size_t>(shape.fragment));
    WriteWholeFile(dir.File("UFO.DAT"), bytes);
    const auto expected = PlainPass(dir.File("UFO.DAT"));
    for (int32_t block_records : kBlockSizes) {
      for (int workers : kWorkers) {
        SCOPED_TRACE(testing::Message() << shape.records << " records + " << shape.fragment << " bytes, blocks of "
                                        << block_records << ", " << workers << " workers");
        std::vector<std::string> seen(expected.size());
        std::mutex mutex;
        const int64_t total = ScanRecordBlocks(dir.File("ufo.dat"), {workers, block_records},
                                               [&](int worker, const RecordBlock& block) {
                                                 EXPECT_GE(worker, 0);
                                                 EXPECT_LT(worker, workers);
                                                 EXPECT_LE(block.count, block_records);
                                                 std::lock_guard<std::mutex> lock(mutex);
                                                 for (int32_t i = 0; i < block.count; ++i) {
                                                   auto& slot = seen.at(static_cast<std::size_t>(block.first + i - 1));
                                                   EXPECT_TRUE(slot.empty()) << "record " << block.first + i << " twice";
                                                   slot.assign(block.bytes + i * kRecordSize, kRecordSize);
                                                 }
                                               });
        EXPECT_EQ(total, static_cast<int64_t>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen[i], expected[i].second) << "record " << i + 1;

        // The search's pass: the picked records, in file order, as the plain pass has them.
        std::vector<std::pair<int32_t, std::string>> picked, wanted;
        for (const auto& e : expected)
          if (e.first % 3 == 1 || e.second[0] == '\0') wanted.push_back(e);
        ForEachMatchingRecord(
            dir.File("UFO.DAT"), {workers, block_records},
            [](const char* r) {
              const std::string shape(r, 10);
              return r[0] == '\0' || (shape.rfind("SHAPE ", 0) == 0 && std::stoi(std::string(r + 6, 8)) % 3 == 1);
            },
            [&](int32_t k, const SightingRecord& r) {
              picked.emplace_back(k, std::string(r.bytes.begin(), r.bytes.end()));
              return true;
            });
        EXPECT_EQ(picked, wanted);
      }
    }
  }
}

TEST(RecordScan, TheSearchStopsWhereItsCallerSays) {
  ScratchDir dir;
  std::string bytes;
  for (int n = 1; n <= 5000; ++n) bytes += Numbered(n);
  WriteWholeFile(dir.File("UFO.DAT"), bytes);
  for (int workers : kWorkers) {
    std::vector<int32_t> shown;
    ForEachMatchingRecord(
        dir.File("UFO.DAT"), {workers, 7}, [](const char*) { return true; },
        [&](int32_t k, const SightingRecord&) {
          shown.push_back(k);
          return k < 40;
        });
    std::vector<int32_t> wanted;
    for (int32_t k = 1; k <= 40; ++k) wanted.push_back(k);
    EXPECT_EQ(shown, wanted) << workers << " workers";
  }
}

// The ordered pass with matches only here and there: the first one the
// caller gets is the smallest matching record number, and all of them come in
// file order, whether the workers may run far ahead or are held back after
// every block by a budget of one byte.
TEST(RecordScan, TheFirstMatchIsTheSmallestRecordNumber) {
  ScratchDir dir;
  std::string bytes;
  for (int n = 1; n <= 5000; ++n) bytes += Numbered(n);
  WriteWholeFile(dir.File("UFO.DAT"), bytes);
  const std::vector<std::vector<int32_t>> kMatchSets = {
      {}, {1}, {5000}, {4999, 5000}, {17, 2500, 3000}, {700, 701, 702, 703, 704, 705, 706, 707}};
  for (const auto& set : kMatchSets) {
    for (int workers : kWorkers) {
      for (std::size_t budget : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(testing::Message()
                     << set.size() << " matches, " << workers << " workers, budget " << budget);
        ScanOptions options{workers, 7};
        options.ahead_bytes = budget;
        auto matches = [&](const char* r) {
          const int32_t n = std::stoi(std::string(r + 6, 8));
          return std::find(set.begin(), set.end(), n) != set.end();
        };
        int32_t first = 0;
        int visits = 0;
        ForEachMatchingRecord(dir.File("UFO.DAT"), options, matches,
                              [&](int32_t k, const SightingRecord&) {
                                first = k;
                                ++visits;
                                return false;
                              });
        EXPECT_EQ(first, set.empty() ? 0 : *std::min_element(set.begin(), set.end()));
        EXPECT_EQ(visits, set.empty() ? 0 : 1);
        std::vector<int32_t> all;
        ForEachMatchingRecord(dir.File("UFO.DAT"), options, matches,
                              [&](int32_t k, const SightingRecord& r) {
                                EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), Numbered(k));
                                all.push_back(k);
                                return true;
                              });
        std::vector<int32_t> sorted = set;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(all, sorted);
      }
    }
  }
}

// Once every block is claimed the caller spins for the last ones before it
// sleeps: a last block slower than the spin still reaches it, whether it
// holds the match or the pass ends without one.
TEST(RecordScan, TheCallerGetsALastBlockSlowerThanItsWait) {
  ScratchDir dir;
  std::string bytes;
  for (int n = 1; n <= 200; ++n) bytes += Numbered(n);
  WriteWholeFile(dir.File("UFO.DAT"), bytes);
  for (const int32_t wanted : {200, 0}) {
    SCOPED_TRACE(testing::Message() << "match in " << wanted);
    std::vector<int32_t> seen;
    ForEachMatchingRecord(
        dir.File("UFO.DAT"), {4, 7},
        [&](const char* r) {
          const int32_t n = std::stoi(std::string(r + 6, 8));
          if (n == 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return n == wanted;
        },
        [&](int32_t k, const SightingRecord&) {
          seen.push_back(k);
          return true;
        });
    EXPECT_EQ(seen, wanted == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{wanted});
  }
}

TEST(RecordScan, FailuresReachTheCaller) {
  ScratchDir dir;
  std::string bytes;
  for (int n = 1; n <= 300; ++n) bytes += Numbered(n);
  WriteWholeFile(dir.File("UFO.DAT"), bytes);
  for (int workers : kWorkers) {
    EXPECT_THROW(ScanRecordBlocks(dir.File("UFO.DAT"), {workers, 7},
                                  [](int, const RecordBlock& b) {
                                    if (b.first > 100) throw std::runtime_error("stop");
                                  }),
                 std::runtime_error);
    EXPECT_THROW(ForEachMatchingRecord(
                     dir.File("UFO.DAT"), {workers, 7},
                     [](const char* r) {
                       if (std::string(r, 9) == "SHAPE 250") throw std::runtime_error("worker");
                       return false;
                     },
                     [](int32_t, const SightingRecord&) { return true; }),
                 std::runtime_error);
    EXPECT_THROW(ForEachMatchingRecord(
                     dir.File("UFO.DAT"), {workers, 7}, [](const char*) { return true; },
                     [](int32_t k, const SightingRecord&) -> bool {
                       if (k == 50) throw std::runtime_error("visit");
                       return true;
                     }),
                 std::runtime_error);
  }
}

// Lead records: each block comes with up to that many records before it, the
// plain pass's bytes, fewer for the first blocks only, whether the lead is
// shorter or longer than a block; the block's own records are unchanged.
TEST(RecordScan, LeadRecordsAreTheOnesJustBeforeTheBlock) {
  for (const Shape& shape : kShapes) {
    ScratchDir dir;
    std::string bytes;
    for (int n = 1; n <= shape.records; ++n) bytes += Numbered(n);
    bytes += Numbered(shape.records + 1).substr(0, static_cast<std::size_t>(shape.fragment));
    WriteWholeFile(dir.File("UFO.DAT"), bytes);
    const auto expected = PlainPass(dir.File("UFO.DAT"));
    for (int32_t block_records : kBlockSizes) {
      for (int32_t lead : {1, 3, 27}) {
        for (int workers : kWorkers) {
          SCOPED_TRACE(testing::Message() << shape.records << " records + " << shape.fragment << " bytes, blocks of "
                                          << block_records << ", lead " << lead << ", " << workers << " workers");
          ScanOptions options{workers, block_records};
          options.lead_records = lead;
          // Held back to one block ahead of the caller now and then.
          options.ahead_bytes = lead == 3 ? 1 : 0;
          std::string seen;
          FormatRecordBlocks(
              dir.File("UFO.DAT"), options,
              [&](const RecordBlock& block, std::string& out) {
                EXPECT_EQ(block.lead, std::min(lead, block.first - 1));
                for (int32_t i = -block.lead; i < block.count; ++i) {
                  const std::string record(block.bytes + i * static_cast<int>(kRecordSize), kRecordSize);
                  if (record != expected.at(static_cast<std::size_t>(block.first + i - 1)).second)
                    ADD_FAILURE() << "record " << block.first + i << " in the block of " << block.first;
                }
                out.assign(block.bytes, static_cast<std::size_t>(block.count) * kRecordSize);
              },
              [&](const RecordBlock&, const std::string& out) {
                seen += out;
                return true;
              });
          std::string whole;
          for (const auto& e : expected) whole += e.second;
          EXPECT_TRUE(seen == whole);
        }
      }
    }
  }
}
