#pragma once
// The introduction screen that the global search and the percentage
// statistics share, ending in the question for the search word.
#include <string>

enum class SearchKind { kGlobalSearch, kStatistics };

// Shows the screen and returns the caller's word in upper case, as typed.
std::string AskSearchWord(SearchKind kind);
