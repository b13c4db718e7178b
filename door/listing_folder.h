#pragma once
// Where one call builds its listing (UFO.$$$) and DATA.ZIP: a folder of its
// own inside the door's directory, so that two nodes building listings at
// the same moment never mix or delete each other's files. The folder is the
// node's (LISTING/NODE<n>); while a call uses it, it holds a lock in it, and
// a second call on the same node number (the sysop's local call beside a
// caller on node 1, say) gets a folder of its process instead, removed when
// done.
#include <string>

class ListingFolder {
 public:
  // Creates the folder under `door_dir` and takes it for this call.
  ListingFolder(int node, const std::string& door_dir = ".");
  ~ListingFolder();
  ListingFolder(const ListingFolder&) = delete;
  ListingFolder& operator=(const ListingFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string ListingPath() const { return path_ + "/UFO.$$$"; }
  std::string ArchivePath() const { return path_ + "/DATA.ZIP"; }

 private:
  std::string path_;
  int lock_fd_ = -1;
  bool own_folder_ = false;  // the process's folder: removed with what is left in it
};
