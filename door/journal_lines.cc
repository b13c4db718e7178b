/*
 * Recognises journal lines by their first character, and builds and compares article titles. The
 * "@" stays on both sides of the comparison and is cut off only for display.
 */
#include "door/journal_lines.h"

#include "platform/ascii_case.h"
#include "platform/text_trim.h"

namespace {

// Characters 2 to 79 of a line (1-based), as the screens show them.
std::string Characters2To79(std::string_view s) {
  if (s.size() <= 1) return "";
  return std::string(s.substr(1, 78));
}

}  // namespace

bool IsTitleLine(std::string_view line) { return !line.empty() && line.front() == '@'; }

bool IsEndLine(std::string_view line) { return !line.empty() && line.front() == '!'; }

std::string IndexTitle(std::string_view line) { return Characters2To79(line); }

std::string ArticleTarget(std::string_view answer) { return "@" + UpperAscii(answer); }

bool TitleMatches(std::string_view line, std::string_view target) {
  // Only the line is upper-cased here; the target must already be, as ArticleTarget makes it.
  return UpperAscii(TrimRight(line)) == TrimRight(target);
}

std::string ArticleHeading(std::string_view target) { return Characters2To79(target); }
