// Reading the database one record per screen: backwards, forwards and a
// single record, and the answers that name no record.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/feature_call.h"

namespace {

// Into the reading sub-menu and the chosen reading's number question.
bool StartReading(FeatureCall& door, const std::string& choice) {
  if (!door.WaitRaw(" Selection >")) return false;
  door.TakeReceived();
  door.Type(choice);
  return door.WaitRaw("UFO Sightings range from ");
}

// The record on screen: its city line tells its number.
bool Shows(FeatureCall& door, int k) {
  return door.Wait("CITY " + std::to_string(k) + " ") && door.WaitRaw("Record #");
}

// One reading in order among 57 records: from `first`, the records shown
// with the key typed at each MORE prompt, then the end.
void ReadsInOrder(FeatureCall& door, const std::string& choice, const std::string& first,
                  const std::vector<std::pair<int, std::string>>& shown) {
  ASSERT_TRUE(StartReading(door, choice));
  EXPECT_TRUE(door.Wait("UFO Sightings range from 1 to  57")) << door.Screen().Text();
  door.TakeReceived();
  door.Type(first + "\r");
  for (const auto& [k, key] : shown) {
    ASSERT_TRUE(Shows(door, k)) << k << "\n" << door.Screen().Text();
    // The prompt follows the record number on row 19.
    EXPECT_TRUE(door.Wait("Record #  " + std::to_string(k) + " MORE : [Y/N] :"))
        << door.Screen().Text();
    door.TakeReceived();
    door.Type(key);
  }
  ASSERT_TRUE(door.WaitRaw("End Of UFO Sightings"));
  door.Type("\r");
}

}  // namespace

TEST(ReadSightingsTest, BackwardsForwardsAndIndividual) {
  FeatureCall door(NumberedRecords(57));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("b", " Read / Scan UFO Sightings..."));

  // Backwards from 3: records 3, 2 and 1, then the end.
  ReadsInOrder(door, "1", "3", {{3, "y"}, {2, "y"}, {1, "y"}});
  // Forwards from 56 of 57: 56 and 57; Enter goes on like Y.
  ReadsInOrder(door, "2", "56", {{56, "\r"}, {57, "y"}});
  // "n" at MORE stops at once.
  ReadsInOrder(door, "2", "10", {{10, "n"}});
  EXPECT_FALSE(door.Screen().Contains("CITY 11 "));

  // 2.6 reads record 3.
  ASSERT_TRUE(StartReading(door, "3"));
  door.TakeReceived();
  door.Type("2.6\r");
  ASSERT_TRUE(door.Wait("CITY 3 ")) << door.Screen().Text();
  door.Type("\r");

  // 0, letters, 58 and a number far beyond the database name no record.
  for (const char* answer : {"0\r", "abc\r", "58\r", "65539\r"}) {
    ASSERT_TRUE(StartReading(door, "3")) << answer;
    door.TakeReceived();
    door.Type(answer);
    EXPECT_TRUE(door.WaitRaw(" NO SUCH RECORD ")) << answer;
  }
  ASSERT_TRUE(door.WaitRaw(" Selection >"));
  door.TakeReceived();
  door.Type("4");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_TRUE(door.Quit());
}

TEST(ReadSightingsTest, EmptyDatabase) {
  FeatureCall door({});
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("B", " Read / Scan UFO Sightings..."));
  ASSERT_TRUE(StartReading(door, "1"));
  EXPECT_TRUE(door.Wait("UFO Sightings range from 1 to  0")) << door.Screen().Text();
  door.TakeReceived();
  door.Type("1\r");
  EXPECT_TRUE(door.WaitRaw(" NO SUCH RECORD "));
  ASSERT_TRUE(door.WaitRaw(" Selection >"));
  door.Type("4");
  EXPECT_TRUE(door.AtMenu());
}

TEST(ReadSightingsTest, ControlBytesOfARecordNeverReachTheCaller) {
  SightingRecord hostile = MakeRecord("DISC\x1b[2J\x1b]0;owned\x07", "01/01/93", "CE1", "TX",
                                      "@LIT@ \x1b[31mRED");
  FeatureCall door({hostile});
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("B", " Read / Scan UFO Sightings..."));
  ASSERT_TRUE(StartReading(door, "3"));
  door.TakeReceived();
  door.Type("1\r");
  ASSERT_TRUE(door.Wait("UFO DATA"));
  ASSERT_TRUE(door.WaitRaw("RED"));
  const std::string sent = door.TakeReceived();
  EXPECT_EQ(sent.find("\x1b[2J\x1b]"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b]0;"), std::string::npos);
  EXPECT_EQ(sent.find('\x07'), std::string::npos);
  EXPECT_TRUE(door.Screen().Contains("DISC [2J ]0;owned")) << door.Screen().Text();
  // Markup still applies: the @ pair is taken out.
  EXPECT_TRUE(door.Screen().Contains("LIT  [31mRED")) << door.Screen().Text();
}

TEST(ReadSightingsTest, EveryRecordOfALargeDatabaseCanBeRead) {
  FeatureCall door(NumberedRecords(98725));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("b", " Read / Scan UFO Sightings..."));
  // The last record, by number.
  ASSERT_TRUE(StartReading(door, "3"));
  EXPECT_TRUE(door.Wait("UFO Sightings range from 1 to  98725")) << door.Screen().Text();
  door.TakeReceived();
  door.Type("98725\r");
  ASSERT_TRUE(door.Wait("CITY 98725 ")) << door.Screen().Text();
  EXPECT_TRUE(door.Screen().Contains("SHAPE 98725")) << door.Screen().Text();
  door.Type("\r");
  // Forwards across 32767.
  ASSERT_TRUE(StartReading(door, "2"));
  door.TakeReceived();
  door.Type("32767\r");
  ASSERT_TRUE(Shows(door, 32767)) << door.Screen().Text();
  door.TakeReceived();
  door.Type("y");
  ASSERT_TRUE(Shows(door, 32768)) << door.Screen().Text();
  EXPECT_TRUE(door.Wait("Record #  32768 MORE")) << door.Screen().Text();
  door.Type("n");
  ASSERT_TRUE(door.WaitRaw("End Of UFO Sightings"));
  door.Type("\r");
  // One past the last: the refusal stays long enough to be read.
  ASSERT_TRUE(StartReading(door, "3"));
  door.TakeReceived();
  door.Type("98726\r");
  ASSERT_TRUE(door.Wait("NO SUCH RECORD"));
  door.Call().Pump(1500);
  EXPECT_TRUE(door.Screen().Contains("NO SUCH RECORD")) << door.Screen().Text();
  ASSERT_TRUE(door.WaitRaw(" Selection >"));
  door.Type("4");
  EXPECT_TRUE(door.AtMenu());
}

TEST(ReadSightingsTest, APlainCallerSeesTheRecordOneFieldPerLine) {
  FeatureCall door(NumberedRecords(3), false);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("b", " Read / Scan UFO Sightings..."));
  ASSERT_TRUE(StartReading(door, "2"));
  door.TakeReceived();
  door.Type("2\r");
  ASSERT_TRUE(door.Wait("MORE : [Y/N] :")) << door.Screen().Text();
  const VirtualTerminal& screen = door.Screen();
  int first = 0;
  for (int r = 1; r <= screen.Rows(); ++r)
    if (screen.Row(r) == "UFO Shape : SHAPE 2") first = r;
  ASSERT_NE(first, 0) << screen.Text();
  const std::vector<std::string> expected = {
      "UFO Shape : SHAPE 2",   "Date Sighted : DATE 2", "City/County : CITY 2",
      "State : ST2",           "Time : TIME 2",         "Hynek Classification : H2",
      "Witnesses : W2",        "Sound : SOUND 2",       "Duration : DURATION 2",
      "Comments :",            "COMMENT 2",             " Record #  2 MORE : [Y/N] :"};
  ASSERT_LE(first + static_cast<int>(expected.size()) - 1, screen.Rows()) << screen.Text();
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(screen.Row(first + static_cast<int>(i)), expected[i]) << screen.Text();
  // No box: not one of its frame characters.
  const std::string sent = door.TakeReceived();
  for (char frame : {'\xda', '\xbf', '\xc0', '\xd9', '\xb3', '\xc4'})
    EXPECT_EQ(sent.find(frame), std::string::npos) << static_cast<int>(static_cast<unsigned char>(frame));
  door.Type("n");
  ASSERT_TRUE(door.WaitRaw("End Of UFO Sightings"));
}
