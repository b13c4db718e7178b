#include "door/match_count.h"

#include "door/search_text.h"
#include "records/record_file.h"

MatchCount CountMatches(const std::string& database, const std::string& word) {
  MatchCount result;
  ForEachRecord(database, [&](int32_t, const SightingRecord& record) {
    ++result.total;
    if (MatchesSearch(record, word)) ++result.count;
    return true;
  });
  return result;
}
