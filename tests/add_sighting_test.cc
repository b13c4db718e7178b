// A caller adds a sighting: every answer is stored upper case in its field,
// only the single letter A drops it, and a saved one becomes the next record
// of UFO.DAT and of UFO.TMP, each counted on its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/feature_call.h"

namespace {

struct Answer {
  std::string prompt;  // a part of the question without markup
  std::string keys;    // what the caller types
};

// Terminals send DEL for Backspace; a full-width answer still waits for its
// Enter (the sixth key of the Hynek answer rings the bell and is dropped);
// "*" is a character like any other.
const std::vector<Answer> kAnswers = {
    {" Enter Shape of UFO ", "cigx\x7f" "ar\r"},
    {" Date UFO Sighted ", "1/5/93\r"},
    {" Enter City or County of Sighting- ", "lake charles\r"},
    {" State or Area of Sighting- For Example ", "la\r"},
    {" Enter Time of Sighting- For Example ", "11:20pm\r"},
    {" Enter Hynek Classification- ", "ce3xyz\r"},
    {" Number of Witnesses- Max 15 Letters : ", "three\r"},
    {" Sound- ", "low hum\r"},
    {" Duration of Sighting in Seconds, Minutes or Hours- Max 15 Letters :", "5 minutes\r"},
    {" Comments: Maximum ", "(*please do not post*) it hovered @over@ the bayou\r"},
};

SightingRecord Expected() {
  SightingRecord r;
  r.Set(Field::Shape, "CIGAR");
  r.Set(Field::DateSighted, "1/5/93");
  r.Set(Field::CityCounty, "LAKE CHARLES");
  r.Set(Field::State, "LA");
  r.Set(Field::Time, "11:20PM");
  r.Set(Field::Hynek, "CE3XY");
  r.Set(Field::Witnesses, "THREE");
  r.Set(Field::Sound, "LOW HUM");
  r.Set(Field::Duration, "5 MINUTES");
  r.Set(Field::Comments, "(*PLEASE DO NOT POST*) IT HOVERED @OVER@ THE BAYOU");
  return r;
}

// Answers the ten questions; true when each was asked.
bool AnswerAll(FeatureCall& door) {
  for (const Answer& a : kAnswers) {
    if (!door.WaitRaw(a.prompt)) {
      ADD_FAILURE() << "not asked:" << a.prompt << "\n" << door.Screen().Text();
      return false;
    }
    door.TakeReceived();
    const std::size_t typed_at = door.Screen().Received().size();
    door.Type(a.keys);
    // The key past the width rings the bell and nothing else does.
    const bool past_width = a.keys == "ce3xyz\r";
    if (past_width) {
      EXPECT_TRUE(door.WaitRaw("\a")) << a.prompt;
    }
    EXPECT_EQ(door.Screen().Received().find('\a', typed_at) != std::string::npos, past_width)
        << a.prompt;
  }
  return door.WaitRaw("ave or ");
}

std::string RecordAt(const std::string& file, int k) {
  return file.size() >= static_cast<std::size_t>(k) * 207 ? file.substr((k - 1) * 207u, 207) : "";
}

void AddsAndSaves(bool ansi) {
  FeatureCall door(NumberedRecords(500), ansi);
  door.WriteFile("UFO.TMP", RecordFile(NumberedRecords(3)));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();

  ASSERT_TRUE(door.Choose("a", "You will now be able to add YOUR UFO Sighting"));
  ASSERT_TRUE(AnswerAll(door));
  // The review shows the record before the question: framed for an ANSI
  // caller, one field per line for a plain one.
  EXPECT_EQ(door.Screen().Contains("UFO DATA"), ansi) << door.Screen().Text();
  EXPECT_TRUE(door.Screen().Contains("UFO Shape : CIGAR")) << door.Screen().Text();
  EXPECT_TRUE(door.Screen().Contains("Hynek Classification : CE3XY")) << door.Screen().Text();
  door.Type("abort\r");  // only the single letter A drops the sighting
  ASSERT_TRUE(door.WaitRaw(" Saving..........."));
  ASSERT_TRUE(door.AtMenu());

  const SightingRecord expected = Expected();
  const std::string expected_bytes(expected.bytes.data(), expected.bytes.size());
  const std::string dat = door.DoorFile("UFO.DAT");
  const std::string tmp = door.DoorFile("UFO.TMP");
  EXPECT_EQ(dat.size(), 501u * 207);
  EXPECT_EQ(tmp.size(), 4u * 207);
  EXPECT_EQ(RecordAt(dat, 501), expected_bytes);
  EXPECT_EQ(RecordAt(tmp, 4), expected_bytes);
  EXPECT_EQ(RecordAt(dat, 500), RecordFile({NumberedRecord(500)}));
  // Stored as typed and upper-cased, padded to the field's width.
  EXPECT_EQ(RecordAt(dat, 501).substr(0, 25), "CIGAR" + std::string(20, ' '));
  EXPECT_EQ(RecordAt(dat, 501).substr(25, 10), "1/5/93    ");

  // "a" drops the next one: nothing is written.
  ASSERT_TRUE(door.Choose("A", "You will now be able to add YOUR UFO Sighting"));
  ASSERT_TRUE(AnswerAll(door));
  door.Type("a\r");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_EQ(door.DoorFile("UFO.DAT").size(), 501u * 207);
  EXPECT_EQ(door.DoorFile("UFO.TMP").size(), 4u * 207);
  EXPECT_TRUE(door.Quit());
}

}  // namespace

TEST(AddSightingTest, AnsiCallerSavesAndAborts) { AddsAndSaves(true); }

TEST(AddSightingTest, PlainCallerSavesAndAborts) { AddsAndSaves(false); }

TEST(AddSightingTest, FirstSightingStartsBothFiles) {
  FeatureCall door({});
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("A", "You will now be able to add YOUR UFO Sighting"));
  ASSERT_TRUE(AnswerAll(door));
  door.Type("\r");  // the empty answer saves
  ASSERT_TRUE(door.AtMenu());
  EXPECT_EQ(door.DoorFile("UFO.DAT").size(), 207u);
  EXPECT_EQ(door.DoorFile("UFO.TMP").size(), 207u);
}

TEST(AddSightingTest, AFailedSaveIsToldAndSavesInNeitherFile) {
  FeatureCall door(NumberedRecords(5));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  // Something that cannot take the record where ufo.tmp should be.
  ASSERT_EQ(mkdir((door.Directory().Path() + "/UFO.TMP").c_str(), 0755), 0);
  ASSERT_TRUE(door.Choose("A", "You will now be able to add YOUR UFO Sighting"));
  ASSERT_TRUE(AnswerAll(door));
  door.Type("\r");
  ASSERT_TRUE(door.Wait("Your sighting could NOT be saved")) << door.Screen().Text();
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_EQ(door.DoorFile("UFO.DAT").size(), 5u * 207);
  EXPECT_TRUE(door.Quit());
}
