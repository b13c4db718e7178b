/*
 * Checks that the layout table covers the record without gap or overlap, and that stored text
 * comes back padded or cut to its field's width.
 */
#include "records/sighting_record.h"

#include <gtest/gtest.h>

TEST(SightingRecord, FieldsTileTheRecordInOrder) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < kFieldLayout.size(); ++i) {
    // Lookups index the table by enum value, so a row out of place would answer for another field.
    EXPECT_EQ(static_cast<std::size_t>(kFieldLayout[i].field), i);
    // Each field starts where the widths before it end: Shape takes 0 to 24, so DateSighted must
    // start at 25.
    EXPECT_EQ(kFieldLayout[i].offset, next);
    next += kFieldLayout[i].width;
  }
  EXPECT_EQ(next, kRecordSize);
  EXPECT_EQ(sizeof(SightingRecord), kRecordSize);
}

TEST(SightingRecord, PaddingAndCutting) {
  struct Case { Field field; std::string typed; std::string stored; } cases[] = {
      {Field::Shape, "SAUCER", "SAUCER" + std::string(19, ' ')},
      {Field::Hynek, "CE3", "CE3  "},
      {Field::Hynek, "CE3-EXTRA", "CE3-E"},
      {Field::State, "", std::string(10, ' ')},
      {Field::Comments, std::string(80, 'c'), std::string(77, 'c')},
      {Field::Shape, "cigar", "cigar" + std::string(20, ' ')},
  };
  for (const auto& c : cases) {
    SightingRecord r;
    // The date is stored first, so that a later Set spilling into it shows up below.
    r.Set(Field::DateSighted, "07/04/97");
    r.Set(c.field, c.typed);
    EXPECT_EQ(r.Get(c.field), c.stored) << c.typed;
    if (c.field != Field::DateSighted) {
      EXPECT_EQ(r.Get(Field::DateSighted), "07/04/97  ");
    }
  }
  // Storing a shorter text over a longer one leaves nothing of the old one.
  SightingRecord r;
  r.Set(Field::CityCounty, "SPRINGFIELD");
  r.Set(Field::CityCounty, "RENO");
  // RENO covers 4 of the 11 old letters; the other 7 must fall under the 21 blanks.
  EXPECT_EQ(r.Get(Field::CityCounty), "RENO" + std::string(21, ' '));
}
