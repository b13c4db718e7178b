#pragma once
// One record's line of the QuickScan listing.
#include <cstddef>
#include <string>

#include "records/sighting_record.h"

// 4 blanks + State + 3 blanks + DateSighted + 6 blanks + Hynek + 8 blanks +
// Shape, padding included (71 characters), control bytes shown as blanks.
constexpr std::size_t kQuickScanLineLength = 4 + 10 + 3 + 10 + 6 + 5 + 8 + 25;
std::string QuickScanLine(const SightingRecord& record);
