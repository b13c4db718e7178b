#pragma once
// Trimming texts: the one place that takes blanks off the ends of a text.
#include <string>
#include <string_view>

enum class TrimEnds { kBoth, kRight };

// `text` without the characters of `blanks` at the chosen ends.
std::string_view Trim(std::string_view text, TrimEnds ends = TrimEnds::kBoth,
                      std::string_view blanks = " ");

// Blanks and tabs off both ends: the sysop's configuration lines and names.
inline std::string Trimmed(std::string_view text) {
  return std::string(Trim(text, TrimEnds::kBoth, " \t"));
}

// Blanks only off both ends: drop-file fields, whose tabs are text.
inline std::string TrimBlanks(std::string_view text) { return std::string(Trim(text)); }

// Blanks off the right end: fixed-width fields and screen lines.
inline std::string_view TrimRight(std::string_view text) { return Trim(text, TrimEnds::kRight); }
