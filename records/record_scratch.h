#pragma once
// Scratch files that a killed writer of the record files leaves behind (a
// delete's private copy, a note's temporary), removed by the next writer
// that holds the records lock: while it holds it nobody else is writing one.
#include <string>

// Removes them from `dir`; gives how many there were. The caller holds the lock.
int RemoveRecordScratch(const std::string& dir);

// The prefix of a delete's private copy.
inline constexpr const char* kDeleteCopyPrefix = "UFODEL-";
