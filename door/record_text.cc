/*
 * Copies record text for display, keeping its length so that fields stay at full width.
 */
#include "door/record_text.h"

std::string BlankControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Without the cast, bytes above 127 would be negative where char is signed, and blanked too.
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return out;
}

std::string DisplayField(const SightingRecord& record, Field field) {
  return BlankControls(record.Get(field));
}
