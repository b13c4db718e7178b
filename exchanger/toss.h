#pragma once
// Inbound tossing: one archive that another node sent is unpacked, its
// sightings appended to UFO.DAT and passed on to every node of node.dat
// except the sender.
#include <cstdint>
#include <string>

// The private folder, inside the door's directory, into which received
// members are extracted: the door's own ufo.tmp is never touched by them.
inline constexpr const char* kTossWorkDir = "ZARKPOST.WRK";
inline constexpr const char* kBadFolder = "bad";
inline constexpr uint64_t kMaxReceivedRecordsBytes = 64ull << 20;
inline constexpr uint64_t kMaxReceivedSeenByBytes = 4096;

// A received archive's name: *.UFO, or *.UFO.1, *.UFO.2 ... as a mailer
// names a file that arrives while one of the same name still waits.
bool IsInboundArchiveName(const std::string& name);

// Moves `name` of `inboundDir` into its bad folder without replacing
// anything there; gives the new path.
std::string MoveToBadFolder(const std::string& inboundDir, const std::string& name);

void TossInbound();
void ForwardInbound();
