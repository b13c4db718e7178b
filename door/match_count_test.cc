#include "door/match_count.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "door/search_text.h"
#include "testsupport/scratch_dir.h"
#include "records/record_file.h"

// The parallel count against the straightforward pass on the same file: a
// trailing fragment, lower case and control bytes, and blocks so small that
// records fall on every kind of range boundary.
TEST(CountMatches, SameCountsAsTheStraightforwardPass) {
  ScratchDir dir;
  std::mt19937 rng(5);
  const char* shapes[] = {"SAUCER", "saucer", "DISC\x01SAUCER", "CIGAR", "FIREBALL FACE", "\x1f\x1f"};
  std::string bytes;
  for (int n = 0; n < 2500; ++n) {
    SightingRecord r;
    r.Set(Field::Shape, shapes[rng() % 6]);
    r.Set(Field::DateSighted, n % 2 ? "01/20/92" : "3/1/91");
    r.Set(Field::Hynek, n % 5 ? "CE3" : "nl");
    r.Set(Field::State, n % 3 ? "AL" : "MN");
    r.Set(Field::Comments, "SAUCER IN THE COMMENTS");
    bytes.append(r.bytes.begin(), r.bytes.end());
  }
  bytes.append("  SAUCER"), bytes.append(120, 'x');  // a fragment that counts as a record
  WriteWholeFile(dir.File("UFO.DAT"), bytes);

  for (const std::string word : {"SAUCER", "saucer", "", "CE", "3   AL", "92   DISC", "\x1f", "ZZZ", "X"}) {
    MatchCount plain;
    ForEachRecord(dir.File("UFO.DAT"), [&](int32_t, const SightingRecord& r) {
      ++plain.total;
      if (word.empty() || SearchText(r).find(word) != std::string::npos) ++plain.count;
      return true;
    });
    for (const ScanOptions options : {ScanOptions{1, 1024}, ScanOptions{4, 7}, ScanOptions{3, 1}, ScanOptions{}}) {
      const MatchCount fast = CountMatches(dir.File("UFO.DAT"), word, options);
      EXPECT_EQ(fast.count, plain.count) << '"' << word << "\" " << options.workers << "/" << options.block_records;
      EXPECT_EQ(fast.total, plain.total);
    }
  }
}
