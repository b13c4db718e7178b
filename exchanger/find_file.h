#pragma once
// Directory search over normal files, as DOS find first / find next: a
// pattern starts a new search and gives its first name, an empty pattern
// gives the next name of the search in progress, an empty result means
// nothing (more) matches. Matching is case-blind; hidden files (a leading
// dot), directories and other non-regular entries never match. Names come
// oldest first (then by name), so files are handled in the order they came.
#include <string>

// `pattern` is a directory path, "/" and a mask with * and ? ("in/*.UFO");
// a mask alone searches the current directory.
std::string FindFile(const std::string& pattern);

// Case-blind match of a DOS mask with * and ?.
bool MaskMatches(const std::string& mask, const std::string& name);
