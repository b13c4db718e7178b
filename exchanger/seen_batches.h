#pragma once
// The batches of sightings this system has tossed or sent, by batch id
// (seen_by.h), so that one arriving again by another road is dropped. Kept
// in ZARKPOST.IDS in the door's directory, newest last; only the newest
// kMaxSeenBatches are kept, so the file stays small however long it runs.
#include <string>

inline constexpr const char* kSeenBatchesName = "ZARKPOST.IDS";
inline constexpr std::size_t kMaxSeenBatches = 20000;

bool BatchSeen(const std::string& id);

// Adds the id (once) and puts it on disk.
void RecordBatchSeen(const std::string& id);
