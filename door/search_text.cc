#include "door/search_text.h"

#include <array>
#include <cstring>

namespace {

// Builds the search text into `out` without allocating: the statistics run
// this once per record over the whole database.
void FillSearchText(const SightingRecord& record, char* out) {
  std::size_t at = 0;
  auto put = [&](Field f) {
    const std::string_view v = record.Get(f);
    std::memcpy(out + at, v.data(), v.size());
    at += v.size();
  };
  put(Field::DateSighted);
  out[at++] = ' ';
  put(Field::Shape);
  out[at++] = ' ';
  put(Field::Hynek);
  out[at++] = ' ';
  put(Field::State);
}

}  // namespace

std::string SearchText(const SightingRecord& record) {
  std::string text(kSearchTextLength, ' ');
  FillSearchText(record, text.data());
  return text;
}

bool MatchesSearch(const SightingRecord& record, std::string_view word) {
  if (word.empty()) return true;
  if (word.size() > kSearchTextLength) return false;
  std::array<char, kSearchTextLength> text;
  FillSearchText(record, text.data());
  return std::string_view(text.data(), text.size()).find(word) != std::string_view::npos;
}
