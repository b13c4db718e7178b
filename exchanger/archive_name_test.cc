#include "exchanger/archive_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "testsupport/in_scratch_dir.h"

namespace {

using ArchiveNameTest = InScratchDirTest;

TEST_F(ArchiveNameTest, AnEightThreeNameOfTheAddressTagAndTheCounter) {
  EXPECT_EQ(ArchiveNameFor("1:234/56.0", 0), AddressTag("1:234/56.0") + "00000.UFO");
  EXPECT_EQ(ArchiveNameFor("1:234/56.0", 36 + 35), AddressTag("1:234/56.0") + "0001Z.UFO");
  // The counter goes round, never past five digits.
  EXPECT_EQ(ArchiveNameFor("1:234/56.0", kArchiveCounterSpan + 1), ArchiveNameFor("1:234/56.0", 1));
  EXPECT_TRUE(IsArchiveNameForm(ArchiveNameFor("1:234/56.0", 12345)));
  EXPECT_FALSE(IsArchiveNameForm("12253742.UF"));
  EXPECT_TRUE(IsArchiveNameForm("12253742.ufo"));  // an old system's, too
  // Neighbouring addresses of one net get tags of their own.
  std::set<std::string> tags;
  for (int node = 1; node <= 20; ++node)
    tags.insert(AddressTag("99:99/" + std::to_string(node) + ".0"));
  EXPECT_EQ(tags.size(), 20u);
}

TEST_F(ArchiveNameTest, TheCounterGoesForwardOnDiskAndPassesNamesTaken) {
  WriteWholeFile(kArchiveCounterName, "41\r\n");
  const std::string a = "1:234/56.0";
  EXPECT_EQ(NextArchiveName(a), ArchiveNameFor(a, 41));
  EXPECT_EQ(ReadWholeFile(kArchiveCounterName), "42\r\n");  // before the name is used
  WriteWholeFile(ArchiveNameFor(a, 42), "still waiting");
  const ReservedName reserved = [&](const std::string& name) {
    return name == ArchiveNameFor(a, 43);
  };
  EXPECT_EQ(NextArchiveName(a, reserved), ArchiveNameFor(a, 44));
  EXPECT_EQ(ReadWholeFile(kArchiveCounterName), "45\r\n");
}

// Names in a row are all different, whenever they are made (the end-to-end
// scale test makes 4,000 in one day, past the clock names' 3,600).
TEST_F(ArchiveNameTest, NamesInARowAreAllDifferent) {
  std::set<std::string> names;
  for (int i = 0; i < 500; ++i) names.insert(NextArchiveName("1:234/56.0"));
  EXPECT_EQ(names.size(), 500u);
  // A counter that is lost starts again somewhere random, not at the start.
  unlink(kArchiveCounterName);
  const std::string again = NextArchiveName("1:234/56.0");
  EXPECT_TRUE(IsArchiveNameForm(again));
}

}  // namespace
