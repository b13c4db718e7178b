#pragma once
// zarkpost as a separate process that a test can start, kill at any moment
// and wait for, with extra environment settings and a file size limit (a disk
// that fills up), and the census of where a node's sightings are.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct ZarkpostStart {
  std::string dir;                       // the door directory to run in
  std::vector<std::string> environment;  // NAME=value added
  long long fileSizeLimit = 0;           // bytes per file, 0 for none
  std::string program;                   // empty: the zarkpost under test
};

// Starts it with its output thrown away; gives the process id.
pid_t StartZarkpost(const ZarkpostStart& how);
// Waits for it: its exit status, or -1 when a signal ended it.
int WaitZarkpost(pid_t pid);

// Where each tagged sighting (its Shape) of a door directory is.
struct Census {
  std::map<std::string, int> database;   // UFO.DAT
  std::map<std::string, int> outgoing;   // archives in the door directory, UFO.TMP, taken ones
  std::map<std::string, int> messages;   // file-attach messages per archive (its lowest name)
  std::map<std::string, std::vector<std::string>> archiveShapes;  // archive (lowest name) -> its shapes
};
Census TakeCensus(const std::string& dir, const std::string& netmailDir);

// A received archive in `path` with SEENBY.DAT `seenBy` and these records.
void MakeReceivedArchive(const std::string& path, const std::string& seenBy, const std::string& records);
