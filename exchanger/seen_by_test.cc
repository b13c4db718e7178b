/*
 * Checks the text form of a batch's trail in both directions: parsing what a neighbour sent, and
 * writing what this system passes on. Most cases feed literal text to ParseSeenBy, or build a
 * trail, write it with SeenByText and parse the result again, so reader and writer are held to the
 * same size limit. The last tests cover the hashes and ids that tell one batch from another. Only
 * the file hash test touches the disk, in a scratch folder.
 */
#include "exchanger/seen_by.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "testsupport/scratch_dir.h"

namespace {

// Joined, these give 1:234/56.0; the expected texts and the id prefix below spell that out, so
// they change together.
ExchangerConfig Own() {
  ExchangerConfig c;
  c.ownZone = "1";
  c.ownNet = "234";
  c.ownNode = "56";
  c.ownPoint = "0";
  return c;
}

// The part before the first dash must equal the ORIGIN line it is paired with, or ParseSeenBy
// refuses the trail.
const std::string kId = "1:100/1.0-2b5e7a1c-0123456789abcdef";

TEST(SeenByTest, OldFourLinesAndNewTrailsAreReadAlike) {
  const BatchTrail old = ParseSeenBy("1\r\n100\r\n1\r\n0\r\n");
  EXPECT_EQ(JoinAddress(old.sender), "1:100/1.0");
  EXPECT_TRUE(old.batch.empty());
  EXPECT_TRUE(old.passed.empty());

  // A forwarded batch: the sender is 1:200/2.0 while the origin stays 1:100/1.0. The blanks after
  // the second PASSED address are cut and the unknown last line is skipped.
  const BatchTrail trail =
      ParseSeenBy("1\r\n200\r\n2\r\n0\r\nORIGIN 1:100/1.0\r\nBATCH " + kId +
                  "\r\nPASSED 1:100/1.0\r\nPASSED 1:200/2.0  \r\nSOMETHING LATER\r\n");
  EXPECT_EQ(JoinAddress(trail.sender), "1:200/2.0");
  EXPECT_EQ(trail.origin, "1:100/1.0");
  EXPECT_EQ(trail.batch, kId);
  EXPECT_EQ(trail.passed, (std::vector<std::string>{"1:100/1.0", "1:200/2.0"}));

  // Without its id the rest is no trail.
  EXPECT_TRUE(ParseSeenBy("1\r\n2\r\n3\r\n0\r\nPASSED 1:1/1.0\r\n").passed.empty());
  EXPECT_THROW(ParseSeenBy("1\r\n2\r\n"), DoorError);
}

TEST(SeenByTest, WrittenWithTheFourLinesFirstAndWithinTheReceiversLimit) {
  // The sender is left empty because SeenByText writes the config's own four lines, not the
  // trail's.
  BatchTrail trail{{}, "1:100/1.0", kId, {"1:100/1.0", "1:200/2.0"}};
  const std::string text = SeenByText(Own(), trail);
  EXPECT_EQ(text, "1\r\n234\r\n56\r\n0\r\nORIGIN 1:100/1.0\r\nBATCH " + kId +
                      "\r\nPASSED 1:100/1.0\r\nPASSED 1:200/2.0\r\n");
  EXPECT_EQ(ParseSeenBy(text).passed, trail.passed);

  // Each of these PASSED lines takes 19 bytes, so 400 need 7,600, well past 4,096, and some must
  // be dropped.
  for (int i = 0; i < 400; ++i) trail.passed.push_back("1:" + std::to_string(1000 + i) + "/1.0");
  const std::string capped = SeenByText(Own(), trail);
  EXPECT_LE(capped.size(), kMaxSeenByBytes);
  const BatchTrail back = ParseSeenBy(capped);
  EXPECT_EQ(back.passed.front(), "1:100/1.0");  // the origin's stays
  EXPECT_EQ(back.passed.back(), trail.passed.back());  // and the newest
}

// Every line of a received trail is of its kind and length; anything else
// is refused as a whole, so no forward can swell past the receivers' limit.
TEST(SeenByTest, MalformedLinesAreRefused) {
  const std::string head = "1\r\n200\r\n2\r\n0\r\n";
  const std::string good = "ORIGIN 1:100/1.0\r\nBATCH " + kId + "\r\n";
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"net line of 2,000 digits", "1\r\n" + std::string(2000, '7') + "\r\n2\r\n0\r\n"},
      {"zone not a number", "one\r\n200\r\n2\r\n0\r\n"},
      {"node too large", "1\r\n200\r\n40000\r\n0\r\n"},
      {"ORIGIN of 2,000 bytes",
       head + "ORIGIN 1:100/1.0" + std::string(2000, '0') + "\r\nBATCH " + kId + "\r\n"},
      {"ORIGIN no address", head + "ORIGIN somewhere\r\nBATCH " + kId + "\r\n"},
      {"PASSED no address", head + good + "PASSED 1:100/x.0\r\n"},
      {"BATCH of another origin", head + "ORIGIN 1:300/3.0\r\nBATCH " + kId + "\r\n"},
      {"BATCH too long",
       head + "ORIGIN 1:100/1.0\r\nBATCH " + kId + std::string(200, 'a') + "\r\n"},
      {"BATCH without origin", head + "BATCH " + kId + "\r\n"},
      {"old id of the wrong length", head + "ORIGIN 1:100/1.0\r\nBATCH old-1234\r\n"},
      {"two BATCH lines", head + good + "BATCH " + kId + "\r\n"},
      {"empty BATCH", head + "ORIGIN 1:100/1.0\r\nBATCH \r\n"},
  };
  for (const auto& c : cases) {
    // A case that is accepted is recorded under its label and the loop goes on, so one run reports
    // every failing case.
    try {
      ParseSeenBy(c.text);
      ADD_FAILURE() << c.label;
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number(), err::kTypeMismatch) << c.label;
    }
  }
  // Blanks around numbers, as an old MAIL.CFG may have them, are addresses.
  EXPECT_NO_THROW(ParseSeenBy(" 1 \r\n200\r\n2\r\n0\r\n" + good + "PASSED 1 :100/1.0\r\n"));
  // An old system's content id does not contain the origin, so only its form is checked: "old-"
  // and 32 characters.
  EXPECT_NO_THROW(
      ParseSeenBy(head + "ORIGIN 1:100/1.0\r\nBATCH old-" + std::string(32, 'a') + "\r\n"));
}

TEST(SeenByTest, ForwardsStayWithinTheLimitWhateverTheyReceived) {
  // The longest trail a receiver accepts, forwarded with one more PASSED.
  const std::string longest = "32767 :32767 /32767 .32767";
  ASSERT_TRUE(IsAddressText(longest));
  std::string text = "32767\r\n32767\r\n32767\r\n32767\r\nORIGIN " + longest + "\r\nBATCH " +
                     std::string("32767_:32767_/32767_.32767-ffffffffffffffff-0123456789abcdef") +
                     "\r\n";
  while (text.size() < kMaxSeenByBytes - 40) text += "PASSED " + longest + "\r\n";
  BatchTrail trail = ParseSeenBy(text);
  trail.passed.push_back(OwnAddress(Own()));
  EXPECT_LE(SeenByText(Own(), trail).size(), kMaxSeenByBytes);
}

TEST(SeenByTest, RecordsHashFollowsTheRecordRules) {
  const std::string two(2 * 207, 'R');
  EXPECT_EQ(RecordsHash(two), RecordsHash(two + std::string(50, 'x')));  // no record
  // A tail of 150 bytes counts as a record filled with zeros to 207, hence the 57; the 50 bytes
  // above are dropped.
  EXPECT_EQ(RecordsHash(two + std::string(150, 'x')),
            RecordsHash(two + std::string(150, 'x') + std::string(57, '\0')));
  EXPECT_NE(RecordsHash(two), RecordsHash(std::string(2 * 207, 'S')));
}

// Read a piece at a time from the file, the hash is the one of the file's bytes
// whole: across the pieces, a fragment cut and one zero-filled.
TEST(SeenByTest, RecordsFileHashIsTheHashOfTheFileWhole) {
  ScratchDir dir;
  std::string big;
  // Neighbouring records differ, so a piece skipped or read twice would change the hash.
  for (int i = 0; i < 6000; ++i) big += std::string(207, static_cast<char>('A' + i % 26));
  for (std::size_t size : {std::size_t{0}, std::size_t{207}, std::size_t{207 + 50}, std::size_t{207 + 150},
                           std::size_t{207 * 5066 + 10}, big.size() - 100}) {
    const std::string bytes = big.substr(0, size);
    const std::string path = dir.path() + "/UFO.TMP";
    WriteWholeFile(path, bytes);
    EXPECT_EQ(RecordsFileHash(path), RecordsHash(bytes)) << size;
  }
  // A missing file is an error, unlike the empty file above, which hashes as no bytes.
  EXPECT_THROW(RecordsFileHash(dir.path() + "/NONE.TMP"), DoorError);
}

TEST(SeenByTest, BatchIds) {
  EXPECT_TRUE(IsBatchIdFor(NewBatchId(Own()), OwnAddress(Own())));
  // Same address and nearly the same moment, so the random bits have to keep the two apart.
  EXPECT_NE(NewBatchId(Own()), NewBatchId(Own()));
  EXPECT_EQ(NewBatchId(Own()).rfind("1:234/56.0-", 0), 0u);
  const NodeEntry a{"1", "100", "1", "0"}, b{"1", "200", "2", "0"};
  EXPECT_EQ(ContentBatchId(a, "records"), ContentBatchId(a, "records"));
  EXPECT_NE(ContentBatchId(a, "records"), ContentBatchId(b, "records"));
  EXPECT_NE(ContentBatchId(a, "records"), ContentBatchId(a, "recordz"));
}

}  // namespace
