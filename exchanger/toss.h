#pragma once
// Inbound tossing: one archive that another node sent is unpacked, its
// sightings appended to UFO.DAT exactly once and passed on to every node of
// node.dat that the batch has not passed yet; only then is it deleted. Each
// step is recorded, so the next run finishes what a killed one left.
#include <cstdint>
#include <string>

#include "exchanger/work_folder.h"

inline constexpr const char* kBadFolder = "bad";
inline constexpr uint64_t kMaxReceivedRecordsBytes = 64ull << 20;
inline constexpr uint64_t kMaxReceivedSeenByBytes = 4096;

// A received archive's name: *.UFO, or *.UFO.1, *.UFO.2 ... as a mailer
// names a file that arrives while one of the same name still waits.
bool IsInboundArchiveName(const std::string& name);

// Moves `name` of `inboundDir` into its bad folder without replacing
// anything there; gives the new path.
std::string MoveToBadFolder(const std::string& inboundDir, const std::string& name);

// Step 6 of the run: finishes the archive a killed run left, or takes the
// oldest received one.
void TossInbound();
