#pragma once
// The exactly-once append of a received archive's records to UFO.DAT, in
// large blocks under the records lock. Before each block the step record
// notes where it goes, after it how far the toss got; a run killed anywhere
// leaves its successor to compare UFO.DAT's bytes at the noted place with the
// records and go on after the last one that got in.
#include <cstdint>
#include <string>

#include "exchanger/step_record.h"

// Records appended in one write under the records lock (13.5 MB): few enough
// blocks that their notes cost little, small enough that a door saving a
// sighting meanwhile waits only milliseconds.
inline constexpr int32_t kTossBlockRecords = 65536;

// `records` holds whole records; `step` keeps "tossed" (how many are in) and,
// while a block is being written, "block_at" and "block_count". Prints the
// " Tossing Sighting # " line of each record appended.
void TossRecords(const std::string& records, StepRecord& step);
