#pragma once
// The text of a record as the door's displays show it. Sightings arrive from
// other boards and may hold any bytes; bytes below 32 are shown as blanks so
// that no record can send control sequences to a caller's terminal.
#include <string>
#include <string_view>

#include "records/sighting_record.h"

// `text` with every byte below 32 replaced by a blank.
std::string BlankControls(std::string_view text);

// A field as displays show it: full width, control bytes blanked.
std::string DisplayField(const SightingRecord& record, Field field);
