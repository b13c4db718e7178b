// The journal: its menu, the index of titles in pages of sixteen, finding an
// article by title and reading it in pages of sixteen lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/feature_call.h"

namespace {

std::string Journal(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Sixteen titles; the article "Flying Saucers" of 15 lines and its end line.
std::string SixteenTitles() {
  std::vector<std::string> lines = {"notes before the first title are never shown"};
  for (int i = 1; i <= 15; ++i) {
    lines.push_back("@Title " + std::to_string(i));
    lines.push_back("text of " + std::to_string(i));
    lines.push_back("!");
  }
  lines.push_back("@Flying Saucers   ");
  for (int i = 1; i <= 15; ++i) lines.push_back("saucer line " + std::to_string(i));
  lines.push_back("!the end line");
  lines.push_back("between articles: never shown");
  return Journal(lines);
}

bool ToJournalMenu(FeatureCall& door) { return door.Choose("u", "Online UFO Journal"); }

}  // namespace

TEST(JournalTest, IndexOfSixteenTitlesAndASixteenLineArticle) {
  FeatureCall door({});
  door.WriteFile("ufo.jnl", SixteenTitles());
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(ToJournalMenu(door));
  door.TakeReceived();
  door.Type("1");
  // The page prompt after the sixteenth title; any other key: an empty page.
  ASSERT_TRUE(door.WaitRaw("uit : ")) << door.Screen().Text();
  EXPECT_TRUE(door.Screen().Contains("Zarkane UFO Journal Index"));
  EXPECT_TRUE(door.Screen().Contains("Title 15"));
  EXPECT_TRUE(door.Screen().Contains("Flying Saucers"));
  EXPECT_FALSE(door.Screen().Contains("notes before"));
  EXPECT_TRUE(door.Screen().Contains("[S]elect [M]ore or [Q]uit :")) << door.Screen().Text();
  door.TakeReceived();
  door.Type("m");
  ASSERT_TRUE(door.WaitRaw("uit : ")) << door.Screen().Text();
  EXPECT_TRUE(door.Screen().Contains("[S]elect or [Q]uit :")) << door.Screen().Text();
  EXPECT_FALSE(door.Screen().Contains("Title 1")) << door.Screen().Text();
  door.TakeReceived();
  door.Type("s");
  // The question follows the listing; the answer is case-blind and trailing
  // blanks do not count.
  ASSERT_TRUE(door.WaitRaw(" to read or "));
  door.TakeReceived();
  door.Type("flying saucers\r");
  ASSERT_TRUE(door.Wait("saucer line 15"));
  // 15 text lines and the end line make 16: the page prompt comes first.
  ASSERT_TRUE(door.WaitRaw("ore or ")) << door.Screen().Text();
  EXPECT_TRUE(door.Screen().Contains("FLYING SAUCERS")) << "the heading is the answer upper-cased";
  EXPECT_TRUE(door.Screen().Contains("!the end line"));
  EXPECT_FALSE(door.Screen().Contains("End of Article."));
  door.TakeReceived();
  door.Type("m");
  ASSERT_TRUE(door.Wait("End of Article."));
  EXPECT_FALSE(door.Screen().Contains("saucer line")) << door.Screen().Text();
  EXPECT_FALSE(door.Screen().Contains("never shown"));
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_TRUE(door.Quit());
}

TEST(JournalTest, FindingArticlesByTitle) {
  FeatureCall door({});
  std::vector<std::string> lines = {"@Lights Over Water", "line one", "!", "@ Leading Blank", "x", "!"};
  for (int i = 1; i <= 20; ++i) lines.insert(lines.begin() + 1, "long article line " + std::to_string(i));
  door.WriteFile("UFO.JNL", Journal(lines));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();

  // From the journal menu the question has its own screen.
  ASSERT_TRUE(ToJournalMenu(door));
  door.TakeReceived();
  door.Type("2");
  ASSERT_TRUE(door.Wait("Selecting an Article from Zarkane Journal"));
  ASSERT_TRUE(door.WaitRaw(" to read or "));
  door.TakeReceived();
  door.Type("leading blank\r");  // "@ Leading Blank" has a blank after the "@"
  ASSERT_TRUE(door.Wait("Article not found."));
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());

  // Q at an article's page prompt goes back to the journal menu.
  ASSERT_TRUE(ToJournalMenu(door));
  door.TakeReceived();
  door.Type("2");
  ASSERT_TRUE(door.WaitRaw(" to read or "));
  door.TakeReceived();
  door.Type("LIGHTS over water\r");
  ASSERT_TRUE(door.WaitRaw("ore or "));
  door.TakeReceived();
  door.Type("q");
  ASSERT_TRUE(door.Wait("Online UFO Journal"));
  ASSERT_TRUE(door.WaitRaw("Quit to Main Menu"));
  door.TakeReceived();
  door.Type("3");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_TRUE(door.Quit());
}

TEST(JournalTest, AnArticleRunningToTheEndOfTheFileEndsThere) {
  FeatureCall door({});
  door.WriteFile("ufo.jnl", "@Open Ended\r\nfirst\r\nlast line, no end line\r\n");
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(ToJournalMenu(door));
  door.Type("2");
  ASSERT_TRUE(door.WaitRaw(" to read or "));
  door.TakeReceived();
  door.Type("open ended\r");
  ASSERT_TRUE(door.Wait("End of Article.")) << door.Screen().Text();
  EXPECT_TRUE(door.Screen().Contains("last line, no end line"));
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
}

TEST(JournalTest, MissingJournal) {
  FeatureCall door({}, false);
  std::filesystem::remove(door.Directory().Path() + "/ufo.jnl");
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("U", " No Journal Exists"));
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_TRUE(door.Quit());
}

TEST(JournalTest, PlainCallerGetsNoBar) {
  FeatureCall door({}, false);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  door.TakeReceived();
  ASSERT_TRUE(ToJournalMenu(door));
  ASSERT_TRUE(door.WaitRaw("Quit to Main Menu"));
  const std::string sent = door.TakeReceived();
  EXPECT_EQ(sent.find('\xDB'), std::string::npos);
  EXPECT_EQ(sent.find('\x1b'), std::string::npos);
}
