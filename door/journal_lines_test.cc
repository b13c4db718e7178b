/*
 * Checks the recognition of title and end lines, the length limit of shown titles, and the title
 * comparison with targets built by ArticleTarget, as the journal builds them. The functions take
 * their text directly, so no journal file is needed.
 */
#include "door/journal_lines.h"

#include <gtest/gtest.h>

// A marker counts only as the very first character, and needs no text after it.
TEST(JournalLines, TitleAndEndLines) {
  EXPECT_TRUE(IsTitleLine("@FLYING SAUCERS"));
  EXPECT_TRUE(IsTitleLine("@"));
  EXPECT_FALSE(IsTitleLine(" @NOT A TITLE"));
  EXPECT_FALSE(IsTitleLine(""));
  EXPECT_TRUE(IsEndLine("!"));
  EXPECT_TRUE(IsEndLine("!End of it"));
  EXPECT_FALSE(IsEndLine(" !"));
  EXPECT_FALSE(IsEndLine(""));
}

TEST(JournalLines, IndexShowsAtMostSeventyEightCharacters) {
  EXPECT_EQ(IndexTitle("@Lights"), "Lights");
  EXPECT_EQ(IndexTitle("@"), "");
  // 82 characters in all: the "@" is dropped, 78 are kept and "BCD" is cut.
  const std::string long_title = "@" + std::string(78, 'A') + "BCD";
  EXPECT_EQ(IndexTitle(long_title), std::string(78, 'A'));
}

// Both sides carry the "@", which is why a line without one cannot match and why an empty answer,
// as the target "@", finds a title line that has only blanks after its marker.
TEST(JournalLines, TitleMatching) {
  struct Case {
    const char* line;
    const char* answer;
    bool match;
  };
  const Case cases[] = {
      {"@Flying Saucers   ", "flying saucers", true},  // case and trailing blanks ignored
      {"@Flying Saucers", "FLYING SAUCERS   ", true},
      {"@ Flying Saucers", "flying saucers", false},   // a leading blank counts
      {"@Flying Saucers", " flying saucers", false},
      {"@Flying Saucer", "flying saucers", false},
      {"@", "", true},                                  // the empty answer finds a bare "@"
      {"@   ", "", true},
      {"@-1", "-1", true},                              // a time-out's answer
      {"Flying Saucers", "flying saucers", false},      // not a title line
      {"@caf\x82", "CAF\x82", true},                    // only a-z change case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TitleMatches(c.line, ArticleTarget(c.answer)), c.match)
        << '"' << c.line << "\" / \"" << c.answer << '"';
  }
}

TEST(JournalLines, ArticleHeadingIsTheAnswerInUpperCase) {
  EXPECT_EQ(ArticleHeading(ArticleTarget("flying saucers")), "FLYING SAUCERS");
  EXPECT_EQ(ArticleHeading(ArticleTarget("")), "");
}
