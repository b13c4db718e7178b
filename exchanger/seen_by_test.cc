#include "exchanger/seen_by.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace {

ExchangerConfig Own() {
  ExchangerConfig c;
  c.ownZone = "1";
  c.ownNet = "234";
  c.ownNode = "56";
  c.ownPoint = "0";
  return c;
}

TEST(SeenByTest, OldFourLinesAndNewTrailsAreReadAlike) {
  const BatchTrail old = ParseSeenBy("1\r\n100\r\n1\r\n0\r\n");
  EXPECT_EQ(JoinAddress(old.sender), "1:100/1.0");
  EXPECT_TRUE(old.batch.empty());
  EXPECT_TRUE(old.passed.empty());

  const BatchTrail trail =
      ParseSeenBy("1\r\n200\r\n2\r\n0\r\nORIGIN 1:100/1.0\r\nBATCH xyz\r\nPASSED 1:100/1.0\r\nPASSED 1:200/2.0  \r\n"
                  "SOMETHING LATER\r\n");
  EXPECT_EQ(JoinAddress(trail.sender), "1:200/2.0");
  EXPECT_EQ(trail.origin, "1:100/1.0");
  EXPECT_EQ(trail.batch, "xyz");
  EXPECT_EQ(trail.passed, (std::vector<std::string>{"1:100/1.0", "1:200/2.0"}));

  // Without its id the rest is no trail.
  EXPECT_TRUE(ParseSeenBy("1\r\n2\r\n3\r\n0\r\nPASSED 1:1/1.0\r\n").passed.empty());
  EXPECT_THROW(ParseSeenBy("1\r\n2\r\n"), DoorError);
}

TEST(SeenByTest, WrittenWithTheFourLinesFirstAndWithinTheReceiversLimit) {
  BatchTrail trail{{}, "1:100/1.0", "id-1", {"1:100/1.0", "1:200/2.0"}};
  const std::string text = SeenByText(Own(), trail);
  EXPECT_EQ(text,
            "1\r\n234\r\n56\r\n0\r\nORIGIN 1:100/1.0\r\nBATCH id-1\r\nPASSED 1:100/1.0\r\nPASSED 1:200/2.0\r\n");
  EXPECT_EQ(ParseSeenBy(text).passed, trail.passed);

  for (int i = 0; i < 400; ++i) trail.passed.push_back("1:" + std::to_string(1000 + i) + "/1.0");
  const std::string capped = SeenByText(Own(), trail);
  EXPECT_LE(capped.size(), kMaxSeenByBytes);
  const BatchTrail back = ParseSeenBy(capped);
  EXPECT_EQ(back.passed.front(), "1:100/1.0");  // the origin's stays
  EXPECT_EQ(back.passed.back(), trail.passed.back());  // and the newest
}

TEST(SeenByTest, BatchIds) {
  EXPECT_NE(NewBatchId(Own()), NewBatchId(Own()));
  EXPECT_EQ(NewBatchId(Own()).rfind("1:234/56.0-", 0), 0u);
  const NodeEntry a{"1", "100", "1", "0"}, b{"1", "200", "2", "0"};
  EXPECT_EQ(ContentBatchId(a, "records"), ContentBatchId(a, "records"));
  EXPECT_NE(ContentBatchId(a, "records"), ContentBatchId(b, "records"));
  EXPECT_NE(ContentBatchId(a, "records"), ContentBatchId(a, "recordz"));
}

}  // namespace
