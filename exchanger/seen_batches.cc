#include "exchanger/seen_batches.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/durable_file.h"
#include "platform/error.h"

namespace {

std::vector<std::string> SeenIds() {
  std::vector<std::string> ids;
  const std::string text = ReadPlainFile(kSeenBatchesName);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A line cut short by a kill is no id.
    if (end == std::string::npos) break;
    if (end > at) ids.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return ids;
}

}  // namespace

bool BatchSeen(const std::string& id) {
  if (id.empty()) return false;
  for (const auto& seen : SeenIds())
    if (seen == id) return true;
  return false;
}

void RecordBatchSeen(const std::string& id) {
  if (id.empty() || BatchSeen(id)) return;
  std::vector<std::string> ids = SeenIds();
  ids.push_back(id);
  if (ids.size() > kMaxSeenBatches) ids.erase(ids.begin(), ids.end() - static_cast<long>(kMaxSeenBatches));
  std::string text;
  for (const auto& s : ids) text += s + "\n";
  WriteFileAtomically(kSeenBatchesName, text);
}
