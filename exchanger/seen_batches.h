#pragma once
// The batches of sightings this system has tossed or sent, so that one
// arriving again by another road is dropped. Kept in ZARKPOST.IDS in the
// door's directory, newest last, one line each: the batch id (seen_by.h), a
// blank and the hash of the batch's records (RecordsHash). The id alone is
// no key: anybody can send an id, so a batch counts as seen only when its
// records are those that came with the id before. Lines of an id alone, as
// older versions wrote them, stand for a batch of that id whatever it
// holds. Only the newest kMaxSeenBatches are kept, so the file stays small
// however long it runs.
#include <string>

inline constexpr const char* kSeenBatchesName = "ZARKPOST.IDS";
inline constexpr std::size_t kMaxSeenBatches = 20000;

bool BatchSeen(const std::string& id, const std::string& recordsHash);

// Adds the batch (once) and puts it on disk.
void RecordBatchSeen(const std::string& id, const std::string& recordsHash);
