#pragma once
// One record's block of the downloadable listing (ufo.$$$): a framed card in
// code page 437 with a tab on top, lines ending in CR LF.
#include <string>

#include "records/sighting_record.h"

// Appends the block of `record` to `out`: 17 lines, or 18 when the comment is
// too long for its frame line and the frame goes on a line of its own.
void AppendListingBlock(std::string& out, const SightingRecord& record);
