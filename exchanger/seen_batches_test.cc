#include "exchanger/seen_batches.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testsupport/in_scratch_dir.h"

namespace {

using SeenBatchesTest = InScratchDirTest;

// An id is seen only with the records it came with: one sent first with
// other records suppresses nothing but itself.
TEST_F(SeenBatchesTest, KeyedOnTheIdAndTheRecords) {
  RecordBatchSeen("1:1/1.0-5-aa", "forged");
  EXPECT_TRUE(BatchSeen("1:1/1.0-5-aa", "forged"));
  EXPECT_FALSE(BatchSeen("1:1/1.0-5-aa", "real"));
  RecordBatchSeen("1:1/1.0-5-aa", "real");
  EXPECT_TRUE(BatchSeen("1:1/1.0-5-aa", "real"));
  RecordBatchSeen("1:1/1.0-5-aa", "real");  // once
  EXPECT_EQ(ReadWholeFile(kSeenBatchesName), "1:1/1.0-5-aa forged\n1:1/1.0-5-aa real\n");
  EXPECT_FALSE(BatchSeen("1:1/1.0-5-a", "real"));  // no prefix match
  EXPECT_FALSE(BatchSeen("", "real"));
}

// Files of older versions hold ids alone: each stands for its batch, which
// was tossed, whatever records it comes with; a line a kill cut short is none.
TEST_F(SeenBatchesTest, OlderFilesOfIdsAloneAreStillRead) {
  WriteWholeFile(kSeenBatchesName, "1:1/1.0-5-aa\nold-0123\n1:1/1.0-6-b");
  EXPECT_TRUE(BatchSeen("1:1/1.0-5-aa", "any"));
  EXPECT_TRUE(BatchSeen("old-0123", "any"));
  EXPECT_FALSE(BatchSeen("1:1/1.0-6-b", "any"));
  RecordBatchSeen("1:1/1.0-7-cc", "h");
  EXPECT_EQ(ReadWholeFile(kSeenBatchesName), "1:1/1.0-5-aa\nold-0123\n1:1/1.0-7-cc h\n");
}

}  // namespace
