#pragma once
// The record files (UFO.DAT, ufo.tmp): plain runs of 207-byte records,
// numbered from 1. Every use opens the file for one job and closes it.
// Failures throw DoorError (see kit/error.h).
#include <cstdint>
#include <functional>
#include <string>

#include "records/sighting_record.h"

// Length / 207, rounded to nearest: a trailing fragment of 104 bytes or more
// counts as a record. A missing file is created empty and counts 0.
int32_t RecordCount(const std::string& path);

// Record k (1-based); where the file ends inside it, zero bytes fill the rest.
SightingRecord ReadRecord(const std::string& path, int32_t k);

// Writes the record at offset RecordCount * 207, counting under the records lock.
void AppendRecord(const std::string& path, const SightingRecord& record);

// The full pass: records 1..RecordCount in order, once each, streamed in large
// blocks in fixed memory. `visit` returns false to stop early.
void ForEachRecord(const std::string& path,
                   const std::function<bool(int32_t number, const SightingRecord&)>& visit);

// Saving a new sighting: appended to UFO.DAT, then to ufo.tmp, each counted on
// its own, in the working directory.
void SaveNewSighting(const SightingRecord& record);
