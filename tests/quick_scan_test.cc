// The QuickScan listing: sixteen records to a page under the header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/feature_call.h"

namespace {

// Seen after a full page of sixteen; the tests also check that it does not come back after a
// shorter page.
const std::string kMore = " More : ";

// Builds the row a record should give, state first and shape last. Date starts at offset 17, Hynek
// at 33 and shape at 46, so the row is 71 characters long.
std::string Line(const std::string& state, const std::string& date, const std::string& hynek,
                 const std::string& shape) {
  auto pad = [](std::string s, std::size_t w) {
    // Resizing both pads and cuts, so an overlong value cannot shift the columns after it.
    s.resize(w, ' ');
    return s;
  };
  return "    " + pad(state, 10) + "   " + pad(date, 10) + "      " + pad(hynek, 5) + "        " +
         pad(shape, 25);
}

// Lets a row match the screen text whether or not that text keeps the blanks that fill the shape
// column.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Twenty records make a page of sixteen and one of four; both kinds of caller must get the same
// pages.
void PagesOf(bool ansi) {
  std::vector<SightingRecord> records = NumberedRecords(20);
  records[0] = MakeRecord("SAUCER", "01/20/92", "CE3", "AL");
  FeatureCall door(records, ansi);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("c", "SHAPE OF UFO"));
  ASSERT_TRUE(door.WaitRaw(kMore));
  const std::string first = door.Screen().Text();
  EXPECT_NE(first.find(TrimRight(Line("AL", "01/20/92", "CE3", "SAUCER"))), std::string::npos)
      << first;
  EXPECT_NE(first.find("SHAPE 16"), std::string::npos) << first;
  EXPECT_EQ(first.find("SHAPE 17"), std::string::npos) << first;
  // Drops the first page's bytes with its prompt, or the search for a second prompt below would
  // find the first one.
  door.TakeReceived();
  door.Type("y");
  ASSERT_TRUE(door.Wait("SHAPE 20"));
  ASSERT_TRUE(door.Wait("Press (ENTER) to Continue"));
  EXPECT_EQ(door.TakeReceived().find(kMore), std::string::npos);
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_TRUE(door.Quit());
}

}  // namespace

TEST(QuickScanTest, TwentyRecordsOnTwoPagesAnsi) { PagesOf(true); }

TEST(QuickScanTest, TwentyRecordsOnTwoPagesPlain) { PagesOf(false); }

TEST(QuickScanTest, TheExactLineOfARecord) {
  FeatureCall door({MakeRecord("SAUCER", "01/20/92", "CE3", "AL")}, false);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("C", "SHAPE OF UFO"));
  ASSERT_TRUE(door.Wait("Press (ENTER) to Continue"));
  // A plain caller gets the line's bytes exactly, with its trailing blanks.
  EXPECT_NE(door.TakeReceived().find(Line("AL", "01/20/92", "CE3", "SAUCER") + "\r\n"),
            std::string::npos);
}

// Sixteen records fill the page exactly, and the prompt comes even though no record is left.
TEST(QuickScanTest, SixteenRecordsAskAgainAfterTheLastPage) {
  FeatureCall door(NumberedRecords(16));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("C", "SHAPE OF UFO"));
  ASSERT_TRUE(door.WaitRaw(kMore));
  door.TakeReceived();
  door.Type("y");
  // An empty page with the header, then the pause.
  ASSERT_TRUE(door.Wait("Press (ENTER) to Continue"));
  EXPECT_TRUE(door.Screen().Contains("SHAPE OF UFO"));
  // The blank after the 1 keeps SHAPE 10 to SHAPE 16 from matching.
  EXPECT_FALSE(door.Screen().Contains("SHAPE 1 ")) << door.Screen().Text();
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
}

TEST(QuickScanTest, NoAtMoreGoesBackWithoutThePause) {
  // Forty records leave 24 unseen after the first page, so it is the "n" that ends the listing.
  FeatureCall door(NumberedRecords(40));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("C", "SHAPE OF UFO"));
  ASSERT_TRUE(door.WaitRaw(kMore));
  door.TakeReceived();
  door.Type("n");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_EQ(door.TakeReceived().find(") to Continue"), std::string::npos);
}

// With no records no More prompt is answered: the closing pause comes straight away.
TEST(QuickScanTest, EmptyDatabaseShowsTheHeaderAlone) {
  FeatureCall door({});
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("C", "SHAPE OF UFO"));
  ASSERT_TRUE(door.Wait("Press (ENTER) to Continue"));
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
}
