/*
 * Keeps each field at a fixed slice of the record through one table, which reading and writing
 * both consult.
 */
#include "records/sighting_record.h"

#include <algorithm>
#include <cstring>

const std::array<FieldLayout, 10> kFieldLayout = {{
    {Field::Shape, 0, 25},
    {Field::DateSighted, 25, 10},
    {Field::CityCounty, 35, 25},
    {Field::State, 60, 10},
    {Field::Time, 70, 10},
    {Field::Hynek, 80, 5},
    {Field::Witnesses, 85, 15},
    {Field::Sound, 100, 15},
    {Field::Duration, 115, 15},
    {Field::Comments, 130, 77},
}};

namespace {
// The enum value is the index, so the rows must stay in the enum's order.
const FieldLayout& LayoutOf(Field f) { return kFieldLayout[static_cast<std::size_t>(f)]; }
}  // namespace

// The view points into this record's bytes: it must not outlive the record, and a later Set shows
// through it.
std::string_view SightingRecord::Get(Field f) const {
  const FieldLayout& l = LayoutOf(f);
  return std::string_view(bytes.data() + l.offset, l.width);
}

void SightingRecord::Set(Field f, std::string_view text) {
  const FieldLayout& l = LayoutOf(f);
  const std::size_t n = std::min(text.size(), l.width);
  std::memcpy(bytes.data() + l.offset, text.data(), n);
  // "CE3" in the 5-wide Hynek field copies 3 bytes and blanks 2; a text of 5 or more leaves none
  // to blank.
  std::memset(bytes.data() + l.offset + n, ' ', l.width - n);
}
