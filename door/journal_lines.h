#pragma once
// The journal file (ufo.jnl): a title line starts with "@", an article runs
// from the line after its title up to and including its end line, which
// starts with "!".
#include <string>
#include <string_view>

bool IsTitleLine(std::string_view line);
bool IsEndLine(std::string_view line);

// What the index shows of a title line: its characters 2 to 79.
std::string IndexTitle(std::string_view line);

// The search target for a caller's answer: "@" + the answer in upper case.
std::string ArticleTarget(std::string_view answer);

// True when the line, trailing blanks removed and upper-cased, equals the
// target with its trailing blanks removed: case-blind, trailing blanks on
// either side ignored, leading blanks after the "@" counting.
bool TitleMatches(std::string_view line, std::string_view target);

// The heading of an article's pages: characters 2 to 79 of the target.
std::string ArticleHeading(std::string_view target);
