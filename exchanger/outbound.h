#pragma once
// Outbound packing: the sightings callers saved since the last run (ufo.tmp)
// go into a new archive with SEENBY.DAT, and one file-attach message per
// node of node.dat sends it.
#include <string>

// Step 4 of the run: prints the "Searching" line, and when ufo.tmp exists
// prints its name, packs it under the records lock and sends the archive.
void PackAndSendOutbound();

// One message per node of node.dat, all attaching `archiveName`.
void SendArchive(const std::string& archiveName);
