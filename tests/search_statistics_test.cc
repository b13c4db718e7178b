// The global search and the percentage statistics over date, shape,
// classification and state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/feature_call.h"

namespace {

std::vector<SightingRecord> Mixed() {
  return {
      MakeRecord("METALLIC", "03/01/91", "DD", "MN", "SAUCER IN THE COMMENTS"),
      MakeRecord("SAUCER", "01/20/92", "CE3", "AL"),
      MakeRecord("LIGHT", "05/05/94", "NL", "TX", "NOTHING ELSE"),
      MakeRecord("CIGAR", "07/14/90", "DD", "AZ"),
  };
}

// The word question of the search or of the statistics, answered.
bool AskFor(FeatureCall& door, const std::string& letter, const std::string& word) {
  if (!door.Choose(letter, " Please Enter Your Global Search Word Below:")) return false;
  door.TakeReceived();
  door.Type(word + "\r");
  return true;
}

// Records shown by the search, until it is told to stop at `stop_after`.
std::vector<std::string> SearchShows(FeatureCall& door, int stop_after = 0) {
  std::vector<std::string> shapes;
  while (door.WaitRaw(" Continue Search: ", 3000)) {
    const std::string screen = door.Screen().Text();
    const std::size_t at = screen.find("UFO Shape : ");
    shapes.push_back(at == std::string::npos ? "?" : screen.substr(at + 12, 8));
    door.TakeReceived();
    door.Type(static_cast<int>(shapes.size()) == stop_after ? "n" : "y");
  }
  return shapes;
}

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

TEST(GlobalSearchTest, WordsAndWhatTheyFind) {
  FeatureCall door(Mixed());
  ASSERT_TRUE(door.Start()) << door.Screen().Text();

  struct Case {
    std::string word;
    std::vector<std::string> shapes;
  };
  const std::vector<Case> cases = {
      {"saucer", {"SAUCER"}},                            // lower case is searched as SAUCER
      {"AL", {"METALLIC", "SAUCER"}},                    // a shape holding AL, and the state AL
      {"", {"METALLIC", "SAUCER", "LIGHT", "CIGAR"}},    // the empty word finds every record
      {"NOTHING", {}},                                   // comments are never searched
      {"DD", {"METALLIC", "CIGAR"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(AskFor(door, "D", c.word)) << c.word;
    std::vector<std::string> shown = SearchShows(door);
    for (std::string& s : shown) s = Trim(s);
    EXPECT_EQ(shown, c.shapes) << '"' << c.word << '"';
    // Nothing is printed when it ends; the main menu comes back.
    ASSERT_TRUE(door.AtMenu()) << c.word;
  }

  // N at the first continue prompt ends the search at once.
  ASSERT_TRUE(AskFor(door, "d", ""));
  EXPECT_EQ(SearchShows(door, 1).size(), 1u);
  ASSERT_TRUE(door.AtMenu());
  EXPECT_TRUE(door.Quit());
}

TEST(GlobalSearchTest, RecordNumberOnRowTwenty) {
  FeatureCall door(Mixed());
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(AskFor(door, "D", "CIGAR"));
  ASSERT_TRUE(door.Wait("Continue Search: [Y]es or [N]o-"));
  EXPECT_EQ(door.Screen().Row(20), " Record #  4 Continue Search: [Y]es or [N]o-") << door.Screen().Text();
}

TEST(PercentageStatisticsTest, CountsTotalsAndPercentages) {
  FeatureCall door(Mixed());
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  struct Case {
    int matching, total;
    std::string percentage;
  };
  const std::vector<Case> cases = {
      {5, 10, " 50"},      {1, 3, " 33.33334"},   {12, 340, " 3.529412"},  {1, 2000, " .05"},
      {1, 300, " .3333333"}, {1, 3000, " 3.333334E-02"}, {0, 57, " 0"},   {0, 0, " 0"},
  };
  for (const Case& c : cases) {
    std::vector<SightingRecord> records;
    for (int i = 0; i < c.total; ++i) {
      records.push_back(i < c.matching ? MakeRecord("SAUCER", "01/01/92", "CE1", "AL")
                                       : MakeRecord("LIGHT", "01/01/92", "NL", "MN"));
    }
    door.WriteDatabase(records);
    ASSERT_TRUE(AskFor(door, "e", "saucer"));
    ASSERT_TRUE(door.Wait("Percent of the Database Total Records.")) << door.Screen().Text();
    EXPECT_TRUE(door.Screen().Contains(" SAUCER Was Found  " + std::to_string(c.matching) +
                                       " Times in  " + std::to_string(c.total) +
                                       " Total Records in Database."))
        << door.Screen().Text();
    EXPECT_TRUE(door.Screen().Contains(" SAUCER Was Found in " + c.percentage +
                                       " Percent of the Database Total Records."))
        << c.matching << " of " << c.total << "\n" << door.Screen().Text();
    door.Type("\r");
    ASSERT_TRUE(door.AtMenu());
  }

  // The empty word: every record, 100 percent.
  door.WriteDatabase(Mixed());
  ASSERT_TRUE(AskFor(door, "E", ""));
  ASSERT_TRUE(door.Wait("Percent of the Database Total Records."));
  EXPECT_TRUE(door.Screen().Contains(" Was Found in  100 Percent")) << door.Screen().Text();
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_TRUE(door.Quit());
}
