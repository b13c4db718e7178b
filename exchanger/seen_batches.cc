/*
 * Looks up and records batches in a small text file. Both functions read the whole file through
 * SeenLines and compare with Matches; recording rewrites it in one atomic step, which also drops
 * blank and cut-short lines.
 */
#include "exchanger/seen_batches.h"

#include <vector>

#include "platform/durable_file.h"
#include "platform/error.h"

namespace {

std::vector<std::string> SeenLines() {
  std::vector<std::string> lines;
  const std::string text = ReadPlainFile(kSeenBatchesName);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A line cut short by a kill is no entry.
    if (end == std::string::npos) break;
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool Matches(const std::string& line, const std::string& id, const std::string& recordsHash) {
  if (line.size() < id.size() || line.compare(0, id.size(), id) != 0) return false;
  if (line.size() == id.size()) return true;  // an older version's line: the id alone
  // The blank must follow the id directly, so "1:1/1.0-5-a" does not match a line for
  // "1:1/1.0-5-aa".
  return line[id.size()] == ' ' && line.compare(id.size() + 1, std::string::npos, recordsHash) == 0;
}

}  // namespace

bool BatchSeen(const std::string& id, const std::string& recordsHash) {
  if (id.empty()) return false;
  for (const auto& line : SeenLines())
    if (Matches(line, id, recordsHash)) return true;
  return false;
}

void RecordBatchSeen(const std::string& id, const std::string& recordsHash) {
  if (id.empty()) return;
  std::vector<std::string> lines = SeenLines();
  for (const auto& line : lines)
    if (Matches(line, id, recordsHash)) return;
  // The same id with other records gets a line of its own.
  lines.push_back(id + " " + recordsHash);
  // The oldest lines are at the front: with 20001 lines, the first one goes.
  if (lines.size() > kMaxSeenBatches)
    lines.erase(lines.begin(), lines.end() - static_cast<long>(kMaxSeenBatches));
  std::string text;
  for (const auto& s : lines) text += s + "\n";
  WriteFileAtomically(kSeenBatchesName, text);
}
