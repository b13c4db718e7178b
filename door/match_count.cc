/*
 * Counts matching records in parallel without locks: each worker adds to its own counter, and the
 * counters are summed after ScanRecordBlocks returns.
 */
#include "door/match_count.h"

#include <algorithm>
#include <vector>

#include "door/search_text.h"

MatchCount CountMatches(const std::string& database, const std::string& word, const ScanOptions& options) {
  const SearchMatcher matcher(word);
  // One counter per worker, each on its own cache line.
  struct alignas(64) Counter {
    int64_t matched = 0;
  };
  // Sized by the larger of the requested count and ScanWorkers(), so a worker's index fits with
  // either.
  std::vector<Counter> counters(static_cast<std::size_t>(std::max(options.workers, ScanWorkers())));
  MatchCount result;
  result.total = ScanRecordBlocks(database, options, [&](int worker, const RecordBlock& block) {
    int64_t matched = 0;
    for (int32_t i = 0; i < block.count; ++i)
      matched += matcher.Matches(block.bytes + static_cast<std::size_t>(i) * kRecordSize) ? 1 : 0;
    counters[static_cast<std::size_t>(worker)].matched += matched;
  });
  for (const Counter& c : counters) result.count += c.matched;
  return result;
}
