/*
 * Cuts the text of node.dat into groups of four lines, one node each. An incomplete last group is
 * flagged rather than raised, so a caller can serve the complete entries first.
 */
#include "exchanger/node_list.h"

#include "exchanger/text_file.h"
#include "platform/error.h"
#include "platform/dos_name.h"

NodeList ParseNodeList(const std::string& text) {
  const auto lines = TextLines(text);
  NodeList list;
  std::size_t i = 0;
  for (; i + 4 <= lines.size(); i += 4) list.entries.push_back({lines[i], lines[i + 1], lines[i + 2], lines[i + 3]});
  // Nine lines give two entries and stop at 8, leaving one over.
  list.endsInsideGroup = i < lines.size();
  return list;
}

NodeList ReadNodeList() {
  const std::string path = FindDosName("node.dat");
  if (path.empty()) RaiseError(err::kFileNotFound, 0, "node.dat");
  return ParseNodeList(ReadTextFile(path));
}

std::string JoinAddress(const NodeEntry& e) { return e.zone + ":" + e.net + "/" + e.node + "." + e.point; }

void RaiseNodeListEnded() { RaiseError(err::kInputPastEnd, 0, "node.dat ends inside a group of four lines"); }
