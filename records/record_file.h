#pragma once
// The record files (UFO.DAT, ufo.tmp): plain runs of 207-byte records,
// numbered from 1. Every use opens the file for one job and closes it.
// A `path` is a DOS name, matched case-blind (platform/dos_name.h); a missing
// file is created empty under its upper-case name. Failures throw DoorError
// (see platform/error.h). Every writer takes the records lock (records_lock.h),
// which nests, so they may also be called while holding it.
#include <cstdint>
#include <functional>
#include <string>

#include "records/sighting_record.h"

// Length / 207, rounded to nearest: a trailing fragment of 104 bytes or more
// counts as a record. A missing file is created empty and counts 0.
int32_t RecordCount(const std::string& path);

// Record k (1-based); where the file ends inside it, zero bytes fill the rest.
// k below 1 is "Bad record number".
SightingRecord ReadRecord(const std::string& path, int32_t k);

// Writes the record at offset RecordCount * 207, counting under the records lock.
// A failed write leaves the file as it was.
void AppendRecord(const std::string& path, const SightingRecord& record);

// Writes the record back in place as record k (1-based), under the records lock.
// A k outside 1..RecordCount at that moment is "Bad record number".
void WriteRecord(const std::string& path, int32_t k, const SightingRecord& record);

// The full pass: records 1..RecordCount in order, once each, streamed in large
// blocks in fixed memory. `visit` returns false to stop early.
void ForEachRecord(const std::string& path,
                   const std::function<bool(int32_t number, const SightingRecord&)>& visit);

// Saving a new sighting: appended to UFO.DAT, then to ufo.tmp, each counted on
// its own, in `dir` (the working directory by default), under one lock. The
// sighting ends up in both files or, when this throws, in neither; once it
// returns, both are on disk. A writer killed half way is finished by the next
// holder of the lock (pending_write.h).
void SaveNewSighting(const SightingRecord& record, const std::string& dir = ".");

// Appends `count` whole records in one write under the lock, at offset
// RecordCount * 207, which `beforeWriting` learns first (to note it where it
// survives a kill). A torn write loses only its partial last record (the next
// lock holder cuts it). On disk when it returns; gives the offset.
int64_t AppendRecordBlock(const std::string& path, const char* records, int32_t count,
                          const std::function<void(int64_t offset)>& beforeWriting);

// Up to `size` bytes of the file at `offset` (fewer at its end).
std::string ReadRecordBytes(const std::string& path, int64_t offset, std::size_t size);

// How many records one block of the full pass (and of a delete's copy) holds.
inline constexpr int32_t kRecordsPerBlock = 316;  // just under 64 KiB
