// A prompt's time-out gives the answer "-1", which the features take like
// any typed answer: the listing is built at the offer and cleaned up at the
// protocol question, a sighting is saved at the save question.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/feature_call.h"

namespace {

// Past the 180 seconds of a prompt, within the 300 of the inactivity limit.
void LetThePromptTimeOut(FeatureCall& door, int& offset) {
  offset += 200;
  door.Call().SetFakeTime("+" + std::to_string(offset));
}

}  // namespace

TEST(FeatureTimeoutsTest, ListingIsBuiltAndCleanedUp) {
  if (!CallHarness::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";
  FeatureCall door(NumberedRecords(3));
  door.UseFakeTime();
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  int offset = 0;
  ASSERT_TRUE(door.Choose("F", " Download the Database : "));
  LetThePromptTimeOut(door, offset);
  ASSERT_TRUE(door.WaitRaw(" Selection.... ", 20000)) << door.Screen().Text();
  const std::string folder = door.Directory().Path() + "/LISTING/NODE3";
  EXPECT_TRUE(std::filesystem::exists(folder + "/DATA.ZIP"));
  door.TakeReceived();
  LetThePromptTimeOut(door, offset);
  ASSERT_TRUE(door.WaitRaw(" Download complete...", 20000)) << door.Screen().Text();
  ASSERT_TRUE(door.AtMenu());
  EXPECT_FALSE(std::filesystem::exists(folder + "/DATA.ZIP"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/UFO.$$$"));
}

TEST(FeatureTimeoutsTest, ATimeOutAtTheSaveQuestionSaves) {
  if (!CallHarness::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";
  FeatureCall door({});
  door.UseFakeTime();
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  int offset = 0;
  ASSERT_TRUE(door.Choose("A", "You will now be able to add YOUR UFO Sighting"));
  // The first question times out too: "-1" is stored as the shape.
  ASSERT_TRUE(door.WaitRaw(" Enter Shape of UFO "));
  door.TakeReceived();
  LetThePromptTimeOut(door, offset);
  for (const char* question : {" Date UFO Sighted ", "City or County of Sighting",
                               "State or Area of Sighting", "Time of Sighting",
                               "Hynek Classification", "Number of Witnesses", " Sound- ",
                               "Duration of Sighting", " Comments: Maximum "}) {
    ASSERT_TRUE(door.WaitRaw(question)) << question;
    door.TakeReceived();
    door.Type("\r");
  }
  ASSERT_TRUE(door.WaitRaw("ave or "));
  door.TakeReceived();
  LetThePromptTimeOut(door, offset);
  ASSERT_TRUE(door.WaitRaw(" Saving..........."));
  ASSERT_TRUE(door.AtMenu());
  const std::string dat = door.DoorFile("UFO.DAT");
  ASSERT_EQ(dat.size(), 207u);
  EXPECT_EQ(dat.substr(0, 25), "-1" + std::string(23, ' '));
}
