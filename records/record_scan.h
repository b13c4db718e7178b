#pragma once
// The full pass at the speed of the memory: the record file is read in
// record-aligned blocks, each into its worker's own small buffer, so that
// several cores share the work and the memory used stays the same whatever
// the size of the file. Read-only; the count is taken once when it starts,
// as the full pass of record_file.h does, and a trailing fragment is filled
// with zero bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/sighting_record.h"

// `count` records of 207 bytes each, one after the other, numbered from `first`.
// When the pass was asked for lead records, the `lead` records before `first`
// lie in front of `bytes` (from bytes - lead * 207).
struct RecordBlock {
  int32_t first = 1;
  int32_t count = 0;
  const char* bytes = nullptr;
  int32_t lead = 0;
};

struct ScanOptions {
  int workers = 0;              // 0: ScanWorkers()
  int32_t block_records = 1024; // records per block (about 200 KiB, fits the core's cache)
  int32_t lead_records = 0;     // records before each block read with it (fewer for the first ones)
  std::size_t ahead_bytes = 0;  // ordered passes: outcomes held for the caller (0: 4 MiB)
};

// Threads a pass uses by default: the machine's cores, at most eight, so
// that one caller's pass leaves the other nodes room.
int ScanWorkers();

// Hands every block of records 1..RecordCount to `work` exactly once, in no
// particular order, on up to `options.workers` threads (`worker` is 0 up to
// workers - 1, each used by one thread at a time). Returns the number of
// records read, which is RecordCount unless the file was cut short meanwhile.
// The first exception `work` throws stops the pass and is thrown again here.
int64_t ScanRecordBlocks(const std::string& path, const ScanOptions& options,
                         const std::function<void(int worker, const RecordBlock&)>& work);

// The pass that keeps file order: `format` (on the workers) turns each block
// into bytes, `take` gets them on the calling thread block after block in file
// order, and returns false to stop; a block that `format` leaves empty is
// not handed over. Workers run ahead of `take` until the outcomes waiting
// for it hold `options.ahead_bytes`, whatever the number of blocks that is.
// The block `take` sees carries its records' numbers and count, not their
// bytes.
void FormatRecordBlocks(const std::string& path, const ScanOptions& options,
                        const std::function<void(const RecordBlock&, std::string& out)>& format,
                        const std::function<bool(const RecordBlock&, const std::string& bytes)>& take);

// The search's pass: `matches` (called on the workers, it must only read its
// argument) picks records; `visit` gets the picked ones on the calling thread
// in file order, and returns false to stop. Workers read ahead of `visit` by
// the bytes of the picked records only, so the first match is there as soon
// as every block before it has been read, and a word found nowhere costs
// what the count does. A template, so that the test of each record is a
// plain call.
template <typename Matches>
void ForEachMatchingRecord(const std::string& path, const ScanOptions& options,
                           const Matches& matches,
                           const std::function<bool(int32_t number, const SightingRecord&)>& visit);

// What ForEachMatchingRecord runs on: `pick` fills a block's outcome with
// PickedRecords, `visit` gets them in file order. The caller touches a
// record's bytes only when `visit` reads them: the record it is handed lies
// in the outcome itself.
void VisitPickedRecords(const std::string& path, const ScanOptions& options,
                        const std::function<void(const RecordBlock&, std::string& picked)>& pick,
                        const std::function<bool(int32_t number, const SightingRecord&)>& visit);

// A block's picked records as its outcome: their bytes one after the other,
// then their numbers, then how many there are. `numbers` is the picker's
// scratch, the offsets in the block of the records picked.
void PickedRecords(const RecordBlock& block, std::vector<int32_t>& numbers, std::string& picked);

template <typename Matches>
void ForEachMatchingRecord(
    const std::string& path, const ScanOptions& options, const Matches& matches,
    const std::function<bool(int32_t number, const SightingRecord&)>& visit) {
  VisitPickedRecords(
      path, options,
      [&matches](const RecordBlock& block, std::string& picked) {
        thread_local std::vector<int32_t> numbers;
        numbers.clear();
        for (int32_t i = 0; i < block.count; ++i)
          if (matches(block.bytes + static_cast<std::size_t>(i) * kRecordSize))
            numbers.push_back(i);
        PickedRecords(block, numbers, picked);
      },
      visit);
}
