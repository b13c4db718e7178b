#pragma once
// A model of the disk under a folder, for power-cut tests: what the programs
// write stays volatile until it is synced (a file's data by its fsync, a new
// name, a rename or a removal by the fsync of its folder), and a power cut
// throws away everything that was not. The model watches every sync of the
// process (platform/file_io.h) while it lives.
//
// Between two syncs nothing reaches the disk, so cutting the power at each
// sync, and once after the last, gives every state a power cut can leave.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/file_io.h"

// Thrown by the sync the power was cut at; nothing else catches it (it is
// no std::exception), so the run ends there as the machine would.
struct PowerCut {};

class PowerCutDisk : public SyncWatcher {
 public:
  // The folder as it is now counts as on disk.
  explicit PowerCutDisk(const std::string& root);
  ~PowerCutDisk() override;
  PowerCutDisk(const PowerCutDisk&) = delete;
  PowerCutDisk& operator=(const PowerCutDisk&) = delete;

  // The power goes at the `n`th sync from now (1: the first), before that
  // sync reaches the disk; 0: never.
  void CutAtSync(int n);
  int Syncs() const { return syncs_; }
  bool Cut() const { return cut_; }
  // The folder as the disk holds it: put in place of what is there now.
  void PowerCutNow();
  // The files (path below the root: content) the disk holds / the folder
  // shows now.
  std::map<std::string, std::string> OnDisk() const;
  std::map<std::string, std::string> Live() const;

  void BeforeSync(int fd) override;
  void AfterSync(int fd) override;

 private:
  // A file by its inode and birth time: ext4 gives a freed inode number to
  // the next new file, whose data is not the old one's.
  using Key = std::pair<uint64_t, int64_t>;
  struct Entry {
    Key key;
    bool folder;
  };
  void Snapshot(const std::string& dir);
  void SnapshotAll();
  void Collect(const Key& folder, const std::string& prefix,
               std::map<std::string, std::string>& out) const;

  std::string root_path_;
  Key root_{};
  std::map<Key, std::string> contents_;                  // file data on disk
  std::map<Key, std::map<std::string, Entry>> folders_;  // names on disk
  int syncs_ = 0;
  int cut_at_ = 0;
  bool cut_ = false;
};
