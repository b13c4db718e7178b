/*
 * Joins four padded fields with fixed gaps, so that the columns line up from record to record.
 */
#include "door/quickscan_line.h"

#include "door/record_text.h"

std::string QuickScanLine(const SightingRecord& record) {
  std::string line;
  line.reserve(kQuickScanLineLength);
  line += "    ";
  line += record.Get(Field::State);
  line += "   ";
  line += record.Get(Field::DateSighted);
  line += "      ";
  line += record.Get(Field::Hynek);
  line += "        ";
  line += record.Get(Field::Shape);
  // Done last, over the whole line, so control bytes in any field are covered.
  return BlankControls(line);
}
