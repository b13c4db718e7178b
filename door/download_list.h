#pragma once
// The sysop's list of offered files (download.ctl): two lines per entry, the
// description shown to the caller and the file's path as the protocol
// program receives it.
#include <string>
#include <vector>

struct DownloadEntry {
  std::string description;  // may hold colour markup
  std::string path;         // exactly as read
  bool has_path = false;    // false for a last description without its path line
};

// Every entry of the list, numbered from 1 in file order (index + 1).
std::vector<DownloadEntry> ReadDownloadList(const std::string& name);

// Entries beyond this number are listed but cannot be chosen.
constexpr int kLastChoosableEntry = 500;
