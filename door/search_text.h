#pragma once
// The global search and the percentage statistics look for a word in four
// fields of each record: date, shape, Hynek classification and state.
#include <cstddef>
#include <string>
#include <string_view>

#include "records/sighting_record.h"

// DateSighted + " " + Shape + " " + Hynek + " " + State, padding included.
constexpr std::size_t kSearchTextLength = 10 + 1 + 25 + 1 + 5 + 1 + 10;
std::string SearchText(const SightingRecord& record);

// True when `word` occurs anywhere in the record's search text, byte for
// byte; the empty word matches every record.
bool MatchesSearch(const SightingRecord& record, std::string_view word);

// The same test on a record's raw 207 bytes, made for the full pass: the
// word's first and last bytes are compared at every position at once and
// only the positions where both agree are compared whole. Holds a copy of
// the word; Matches only reads, so one matcher serves several threads.
class SearchMatcher {
 public:
  explicit SearchMatcher(std::string_view word);
  bool Matches(const char* record) const;

 private:
  std::string word_;
};
