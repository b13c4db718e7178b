#pragma once
// Directory search over normal files, as DOS find first / find next: a
// pattern starts a new search and gives its first name, an empty pattern
// gives the next name of the search in progress, an empty result means
// nothing (more) matches. Matching is case-blind; hidden files (a leading
// dot), directories and other non-regular entries never match. Names come
// oldest first (then by name), so files are handled in the order they came.
#include <cstddef>
#include <string>
#include <vector>

// A search in progress: the names found, oldest first, and the next to give.
struct FileSearch {
  std::vector<std::string> names;
  std::size_t next = 0;
};

// `pattern` is a directory path, "/" and a mask with * and ? ("in/*.UFO");
// a mask alone searches the current directory. The caller owns the search.
std::string FindFile(FileSearch& search, const std::string& pattern);

// Case-blind match of a DOS mask with * and ?.
bool MaskMatches(const std::string& mask, const std::string& name);
