/*
 * Reads lines in pairs until the reader is at its end; an odd last line still becomes an entry,
 * without a path.
 */
#include "door/download_list.h"

#include "platform/line_reader.h"

std::vector<DownloadEntry> ReadDownloadList(const std::string& name) {
  LineReader reader(name);
  std::vector<DownloadEntry> entries;
  while (!reader.AtEnd()) {
    DownloadEntry entry;
    entry.description = reader.ReadLine();
    if (!reader.AtEnd()) {
      entry.path = reader.ReadLine();
      entry.has_path = true;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}
