#pragma once
// Test nodes of a sighting network: each a door directory with MAIL.CFG,
// node.dat, a netmail and an inbound folder, run with the real zarkpost; and
// a small carrier that does what a FidoNet mailer does with our messages.
#include <string>
#include <vector>

#include "records/sighting_record.h"

struct ZarkpostOutput {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs zarkpost in `dir` with standard output and error captured.
ZarkpostOutput RunZarkpost(const std::string& dir);
// The same with NAME=value settings added to its environment.
ZarkpostOutput RunZarkpostWith(const std::string& dir, const std::vector<std::string>& environment);

// The zarkpost that runs: ZARK_ZARKPOST when set (a bench comparing builds),
// else the one under test.
std::string ZarkpostProgram();

// The environment that preloads the file-system fault library
// (tests/support/preload/fs_faults.cc) with `settings` (NAME=value), or
// nothing when the library is not built.
std::vector<std::string> PreloadFaults(const std::vector<std::string>& settings);

struct TestNode {
  std::string dir;  // the door directory
  int zone = 1, net = 0, node = 0, point = 0;

  std::string Netmail() const { return dir + "/netmail"; }
  std::string Inbound() const { return dir + "/inbound"; }
  std::string Address() const;  // "zone:net/node.point"
};

// Creates the node's folders and its MAIL.CFG.
TestNode MakeTestNode(const std::string& dir, int zone, int net, int node, int point = 0);

// Writes node.dat listing `peers` in order.
void WriteNodeList(const TestNode& node, const std::vector<const TestNode*>& peers);

SightingRecord TaggedSighting(const std::string& tag);
// The Shape of every record of a record file, blanks cut off.
std::vector<std::string> ShapesOf(const std::string& path);
// The Shapes of the records in an archive's UFO.TMP.
std::vector<std::string> ArchivedShapes(const std::string& archive);

struct StoredMessage {
  std::string subject;
  int destZone = 0, destNet = 0, destNode = 0, destPoint = 0;
  int attribute = 0;
  std::string text;
};

StoredMessage ReadStoredMessage(const std::string& path);

// Delivers every file-attach message in the nodes' netmail folders: the
// attached file is copied into the destination's inbound (as NAME.1, NAME.2
// ... when a file of that name waits there), the message is killed, and the
// attached file is deleted once sent. Gives the number of files carried;
// a message to an address no node has is an error (std::runtime_error).
int CarryNetmail(const std::vector<TestNode*>& nodes);

// What a system with the old exchanger does in one run, for networks that
// mix old and new systems: packs UFO.TMP with a SEENBY.DAT of its four
// address lines only; tosses the oldest received archive and passes it on,
// again with its four lines only, to every node but the sender. It reads
// nothing of SEENBY.DAT beyond the first four lines.
void RunOldStyleExchanger(const TestNode& node);
