#pragma once
// The exchanger's own folder in the door's directory, ZARKPOST.WRK: received
// members, the sightings taken from ufo.tmp until they are sent, archives
// being packed and the step records of unfinished work. Only a run holding
// the run lock (run_lock.h) touches it.
#include <string>

inline constexpr const char* kTossWorkDir = "ZARKPOST.WRK";
// The step records of the two kinds of sending job: the outbound pack and
// the forward of a received batch.
inline constexpr const char* kOutboundStep = "OUTBOUND.JOB";
inline constexpr const char* kInboundStep = "INBOUND.JOB";

// WRK + "/" + name.
std::string WorkFile(const std::string& name);

// Makes the folder when missing. A link or anything but a folder of this
// user in its place is refused ("Bad file name"), never followed.
void PrepareWorkFolder();

// Whether a work file exists; a link or a non-file in its place is refused.
bool WorkFileExists(const std::string& name);

// Removes what killed runs left half made (unpacked members' temporaries,
// half packed archives and copies, temporaries of step records, of the
// seen-batch record, of the archive counter, of libzip and of netmail
// messages); gives how many. Run under the run lock.
int RemoveRunScratch(const std::string& netmailDir);

// Removes the work folder when nothing is left in it.
void RemoveWorkFolderIfEmpty();
