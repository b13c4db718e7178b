#pragma once
// The statistics' full pass over the database.
#include <cstdint>
#include <string>

#include "records/record_scan.h"

struct MatchCount {
  int64_t count = 0;  // records holding the word
  int64_t total = 0;  // records read
};

// Counts on several cores (record_scan.h); `options` is for tests and benchmarks.
MatchCount CountMatches(const std::string& database, const std::string& word,
                        const ScanOptions& options = {});
