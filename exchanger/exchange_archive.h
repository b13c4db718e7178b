#pragma once
// The archive that carries a batch of sightings between systems: its two
// members, SEENBY.DAT first, then UFO.TMP.
#include <string>

class DeflatedMember;

// Packs SEENBY.DAT, then UFO.TMP, into a new archive (nothing may be at
// `archive` yet) and checks that it holds both exactly; throws DoorError
// otherwise. `records`, when given, is UFO.TMP deflated already.
void PackExchangeArchive(const std::string& archive, const std::string& seenByPath,
                         const std::string& ufoTmpPath, const DeflatedMember* records = nullptr);
