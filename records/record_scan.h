#pragma once
// The full pass at the speed of the memory: the record file is read in
// record-aligned blocks, each into its worker's own small buffer, so that
// several cores share the work and the memory used stays the same whatever
// the size of the file. Read-only; the count is taken once when it starts,
// as the full pass of record_file.h does, and a trailing fragment is filled
// with zero bytes.
#include <cstdint>
#include <functional>
#include <string>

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
// order, and returns false to stop. Workers run ahead of `take` by a bounded
// number of blocks only. The block `take` sees carries its records' numbers
// and count, not their bytes.
void FormatRecordBlocks(const std::string& path, const ScanOptions& options,
                        const std::function<void(const RecordBlock&, std::string& out)>& format,
                        const std::function<bool(const RecordBlock&, const std::string& bytes)>& take);

// The search's pass: `matches` (called on the workers, it must only read its
// argument) picks records; `visit` gets the picked ones on the calling thread
// in file order, and returns false to stop. Workers read ahead of `visit` by
// a bounded number of blocks only.
void ForEachMatchingRecord(const std::string& path, const ScanOptions& options,
                           const std::function<bool(const char* record)>& matches,
                           const std::function<bool(int32_t number, const SightingRecord&)>& visit);
