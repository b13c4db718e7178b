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
