#include "door/search_text.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

SightingRecord Record(const char* shape, const char* date, const char* hynek, const char* state,
                      const char* comments = "") {
  SightingRecord r;
  r.Set(Field::Shape, shape);
  r.Set(Field::DateSighted, date);
  r.Set(Field::Hynek, hynek);
  r.Set(Field::State, state);
  r.Set(Field::CityCounty, "SPRINGFIELD");
  r.Set(Field::Comments, comments);
  return r;
}

}  // namespace

TEST(SearchText, FourPaddedFieldsWithBlanksBetween) {
  const std::string text = SearchText(Record("SAUCER", "01/20/92", "CE3", "AL"));
  EXPECT_EQ(text.size(), 53u);
  EXPECT_EQ(text, "01/20/92   SAUCER" + std::string(19, ' ') + " CE3   AL" + std::string(8, ' '));
}

TEST(MatchesSearch, WordsAndWhereTheyAreFound) {
  const SightingRecord metallic = Record("METALLIC", "03/01/91", "DD", "MN", "OVER ALASKA");
  const SightingRecord fireball = Record("FIREBALL FACE", "08/12/92", "NL", "NV");
  const SightingRecord close = Record("DISC", "05/30/91", "CE3", "LA");
  struct Case {
    const SightingRecord* record;
    const char* word;
    bool match;
  };
  const std::string too_long(54, ' ');
  const Case cases[] = {
      {&metallic, "AL", true},         // inside the shape
      {&metallic, "MN", true},         // the state
      {&metallic, "03/01/91", true},   // the date
      {&metallic, "ALASKA", false},    // comments are never searched
      {&metallic, "SPRINGFIELD", false},  // nor the city
      {&metallic, "metallic", false},  // byte for byte: the caller's word is upper-cased first
      {&metallic, "", true},           // the empty word matches everything
      {&fireball, "CE", true},         // no word boundaries
      {&close, "CE", true},
      {&close, "91   DISC", true},     // across the blanks between two fields
      {&close, "CE3   LA", true},
      {&close, too_long.c_str(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesSearch(*c.record, c.word), c.match) << '"' << c.word << '"';
  }
}

// The matcher of the full pass against the plain definition (the search text
// and std::string::find) on records of every kind of byte: lower case,
// control bytes, zero bytes as a trailing fragment reads, blanks, and words
// that run across the joins of the fields.
TEST(SearchMatcher, AgreesWithTheSearchTextEverywhere) {
  std::mt19937 rng(207);
  const std::string alphabet = std::string("AEIOU SCRL/0123456789aes\x01\x1f\x7f\xb3") + std::string(1, '\0');
  int matched = 0;
  for (int n = 0; n < 3000; ++n) {
    SightingRecord r;
    for (char& b : r.bytes) b = alphabet[rng() % alphabet.size()];
    if (n % 3 == 0) r = Record("SAUCER", "01/20/92", "CE3", "AL");
    if (n % 7 == 0) std::fill(r.bytes.begin() + 40 + rng() % 160, r.bytes.end(), '\0');
    const std::string text = SearchText(r);
    std::vector<std::string> words = {"", " ", "A", "SAUCER", "92 SAUCER", "CE3   AL",
                                      std::string(53, ' '), std::string(54, ' '),
                                      std::string(1, '\0'), "a",
                                      // words whose sifted pair or byte is not their start
                                      " SAUCER", "R CE3", "A A", "3 ", "  A", "2 S"};
    for (int w = 0; w < 8; ++w) {
      const std::size_t at = rng() % text.size();
      words.push_back(text.substr(at, 1 + rng() % (text.size() - at)));
      std::string random(1 + rng() % 6, ' ');
      for (char& c : random) c = alphabet[rng() % alphabet.size()];
      words.push_back(random);
    }
    for (const std::string& word : words) {
      const bool expected = text.find(word) != std::string::npos;
      matched += expected;
      ASSERT_EQ(SearchMatcher(word).Matches(r.bytes.data()), expected)
          << "record " << n << " word \"" << word << "\" (" << word.size() << " bytes)";
      ASSERT_EQ(MatchesSearch(r, word), expected);
    }
  }
  EXPECT_GT(matched, 10000);  // the table really exercises matches, not only misses
}
