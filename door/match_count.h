#pragma once
// The statistics' full pass over the database.
#include <cstdint>
#include <string>

struct MatchCount {
  int64_t count = 0;  // records holding the word
  int64_t total = 0;  // records read
};

MatchCount CountMatches(const std::string& database, const std::string& word);
