#pragma once
// node.dat: the destination nodes, four lines each (zone, net, node, point),
// every line kept exactly as read.
#include <string>
#include <vector>

struct NodeEntry {
  std::string zone;
  std::string net;
  std::string node;
  std::string point;
};

struct NodeList {
  std::vector<NodeEntry> entries;  // the complete groups, in file order
  bool endsInsideGroup = false;    // lines left over after the last group
};

NodeList ParseNodeList(const std::string& text);

// Reads node.dat (any case) from the current directory: "File not found"
// when it is missing.
NodeList ReadNodeList();

// zone ":" net "/" node "." point, as the texts are.
std::string JoinAddress(const NodeEntry& e);

// Raises "Input past end of file": the node list ended inside a group.
[[noreturn]] void RaiseNodeListEnded();
