#pragma once
// Writes to the record files that a killed or failed writer may have left
// half done. Before such a write its writer leaves a note beside the record
// files (UFO.PND); whoever takes the records lock next settles the note
// before touching the files, so no reader ever builds on half a write:
// - a whole write (a saved sighting in UFO.DAT and ufo.tmp) is finished,
//   byte for byte, at the offset it was meant for;
// - a block append (the exchanger's toss) keeps the whole records it got
//   in and loses a torn tail, so that records after it stay aligned.
// Nobody writes the files between the note and its settling: every writer
// holds the lock, and the lock settles first (records_lock.h).
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kPendingWriteName = "UFO.PND";

struct PendingWrite {
  std::string name;    // the record file's name in the folder
  int64_t offset = 0;  // where the write starts
  bool whole = true;   // true: `bytes` belong there; false: a block append
  std::string bytes;   // a whole write's bytes
};

// Puts the note on disk (replacing any earlier one). The caller holds the lock.
void NotePendingWrites(const std::string& dir, const std::vector<PendingWrite>& writes);

// Removes the note once its writes are done or undone. The caller holds the lock.
void ClearPendingWrites(const std::string& dir);

// Settles what a note left: finishes whole writes, cuts torn tails, removes
// the note. Called with the lock held, before anything else is written.
void SettlePendingWrites(const std::string& dir);
