// The information files: the ANSI or the plain version by the caller's
// terminal, then a pause, then the menu again.
#include <gtest/gtest.h>

#include <string>

#include "support/feature_call.h"

namespace {

void ShowsEachFile(bool ansi) {
  FeatureCall door({}, ansi);
  door.WriteFile("hynek.ans", "\x1b[1;33mANSI HYNEK SCREEN\r\n");
  door.WriteFile("hynek.asc", "PLAIN HYNEK SCREEN\r\n");
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("G", " Selection....."));
  door.TakeReceived();
  door.Type("2");
  ASSERT_TRUE(door.Wait(ansi ? "ANSI HYNEK SCREEN" : "PLAIN HYNEK SCREEN")) << door.Screen().Text();
  EXPECT_FALSE(door.Screen().Contains(ansi ? "PLAIN HYNEK" : "ANSI HYNEK"));
  ASSERT_TRUE(door.Wait("Press (ENTER) to Continue"));
  door.TakeReceived();
  door.Type("\r");
  ASSERT_TRUE(door.WaitRaw(" Selection....."));
  // The sample's own screens are found too.
  door.TakeReceived();
  door.Type("1");
  ASSERT_TRUE(door.Wait("THE SPEISER SIGHTING RATINGS")) << door.Screen().Text();
  ASSERT_TRUE(door.Wait("Press (ENTER) to Continue"));
  door.Type("\r");
  ASSERT_TRUE(door.WaitRaw(" Selection....."));
  door.Type("4");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_TRUE(door.Quit());
}

}  // namespace

TEST(InformationFilesTest, AnsiCallerSeesTheAnsiVersion) { ShowsEachFile(true); }

TEST(InformationFilesTest, PlainCallerSeesThePlainVersion) { ShowsEachFile(false); }

TEST(InformationFilesTest, AnyOtherAnswerReturns) {
  FeatureCall door({});
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  for (const char* answer : {"q", "\r", "9"}) {
    ASSERT_TRUE(door.Choose("g", " Selection.....")) << answer;
    door.Type(answer);
    ASSERT_TRUE(door.AtMenu()) << answer;
  }
}

namespace {

// An ANSI editor's screen: runs of blanks written as cursor moves on every
// line, lines ended as stored.
std::string ArtFile(int lines) {
  std::string art = "\x1b[2J\x1b[H";
  for (int i = 1; i <= lines; ++i)
    art += "\x1b[" + std::to_string(i % 5 + 1) + "C\x1b[1;3" + std::to_string(i % 7 + 1) + "mROW" +
           std::to_string(i) + "\x1b[3Cend\r\n";
  return art;
}

std::string ArtRow(int i) { return std::string(i % 5 + 1, ' ') + "ROW" + std::to_string(i) + "   end"; }

}  // namespace

TEST(InformationFilesTest, AnAnsiEditorsScreenIsShownLineByLine) {
  FeatureCall door({});
  door.WriteFile("hynek.ans", ArtFile(10));
  door.WriteFile("berliner.ans", ArtFile(30));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("G", " Selection....."));
  door.TakeReceived();
  door.Type("2");
  ASSERT_TRUE(door.Wait("Press (ENTER) to Continue"));
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(door.Screen().Row(i), ArtRow(i)) << door.Screen().Text();
  door.Type("\r");
  ASSERT_TRUE(door.WaitRaw(" Selection....."));

  // Thirty lines scroll the screen by themselves; nothing more scrolls it
  // before the pause (which takes row 23).
  door.TakeReceived();
  door.Type("3");
  ASSERT_TRUE(door.Wait("Press (ENTER) to Continue"));
  const std::string sent = door.TakeReceived();
  const std::string art = ArtFile(30);
  const size_t file_end = sent.find(art);
  ASSERT_NE(file_end, std::string::npos) << "sent as stored";
  const std::string after = sent.substr(file_end + art.size());
  EXPECT_EQ(after.find('\n'), std::string::npos) << ::testing::PrintToString(after);
  for (int row = 1; row <= 22; ++row) EXPECT_EQ(door.Screen().Row(row), ArtRow(row + 7)) << door.Screen().Text();
  door.Type("\r");
  ASSERT_TRUE(door.WaitRaw(" Selection....."));
  door.Type("4");
  ASSERT_TRUE(door.AtMenu());
}
