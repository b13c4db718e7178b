#pragma once
// The door's current record: reading a record replaces it whole, the
// displays show it, the add dialogue fills it before it is saved.
#include "records/sighting_record.h"

extern SightingRecord CurrentRecord;

// The path of the database in the door's directory (a DOS name).
inline constexpr const char* kDatabaseName = "UFO.DAT";
