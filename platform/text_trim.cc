/*
 * Cuts the right end first, so an all-blank text returns early and the left search always finds
 * something.
 */
#include "platform/text_trim.h"

std::string_view Trim(std::string_view text, TrimEnds ends, std::string_view blanks) {
  const size_t last = text.find_last_not_of(blanks);
  if (last == std::string_view::npos) return {};
  text = text.substr(0, last + 1);
  if (ends == TrimEnds::kBoth) text.remove_prefix(text.find_first_not_of(blanks));
  return text;
}
