#include "door/search_text.h"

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
