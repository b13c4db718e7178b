#pragma once
// One sighting: 207 bytes of ten blank-padded text fields, no separators.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t kRecordSize = 207;

enum class Field { Shape, DateSighted, CityCounty, State, Time, Hynek, Witnesses, Sound, Duration, Comments };

struct FieldLayout {
  Field field;
  std::size_t offset;
  std::size_t width;
};

// The ten fields in file order.
extern const std::array<FieldLayout, 10> kFieldLayout;

struct SightingRecord {
  std::array<char, kRecordSize> bytes;

  SightingRecord() { bytes.fill(' '); }
  // The field with its padding, exactly as stored.
  std::string_view Get(Field f) const;
  // Stores `text` left-aligned, blank-padded, cut at the field's width.
  void Set(Field f, std::string_view text);
};
