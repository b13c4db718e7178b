#pragma once
// The archive that carries a batch of sightings between systems: its two
// members, SEENBY.DAT first, then UFO.TMP.
#include <string>

// Adds SEENBY.DAT, then UFO.TMP, to the archive and checks that it holds
// both exactly; throws DoorError otherwise.
void PackExchangeArchive(const std::string& archive, const std::string& seenByPath, const std::string& ufoTmpPath);
