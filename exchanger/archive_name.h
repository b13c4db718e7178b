#pragma once
// The exchange archive's name, from the clock: month, day, seconds, minutes
// (two digits each) and ".UFO". Hours and year are not part of it.
#include <functional>
#include <string>

#include "platform/clock.h"

std::string ArchiveName(const DateTime& t);
std::string ArchiveName();  // from Now()

// ArchiveName of the clock, but never one that already names a file in the
// current directory: a second packing within the same minute and second of
// any hour would otherwise replace the members of an archive that may still
// wait to be sent. When it is taken, the name of the next free second
// (FreeArchiveNameAfter), without waiting.
// `reserved` names further names taken though no file has them yet (chosen
// by an unfinished job).
using ReservedName = std::function<bool(const std::string&)>;
std::string FreeArchiveName(const ReservedName& reserved = {});

// A further free name for an archive packed under `name` (a name of the form
// above): the name of the next second, and so on through the hour, on the
// same month and day, without waiting. Each node of node.dat is attached a
// name of its own: an attached file is deleted once it is sent to one node
// (by a mailer that honours KFS, or as a tosser's one outbound copy).
std::string FreeArchiveNameAfter(const std::string& name, const ReservedName& reserved = {});
