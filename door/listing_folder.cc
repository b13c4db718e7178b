/*
 * Tries the node's folder first and, when its lock is held elsewhere, one named after the process
 * id. A non-blocking flock on LISTING.LCK decides between them. The object keeps that descriptor
 * open until its destructor, since closing it gives up the lock.
 */
#include "door/listing_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/error.h"

namespace {

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) RaiseErrno(errno, 0, path);
}

// The lock file's descriptor when the folder could be taken, else -1.
int TakeFolder(const std::string& path) {
  const std::string lock = path + "/LISTING.LCK";
  const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) RaiseErrno(errno, 0, lock);
  // flock ties the lock to this open rather than to the process, so a second object in the same
  // process is refused too.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const int error = errno;
  close(fd);
  if (error != EWOULDBLOCK) RaiseErrno(error, 0, lock);
  return -1;
}

}  // namespace

ListingFolder::ListingFolder(int node, const std::string& door_dir) {
  const std::string top = door_dir + "/LISTING";
  MakeFolder(top);
  path_ = top + "/NODE" + std::to_string(node);
  MakeFolder(path_);
  lock_fd_ = TakeFolder(path_);
  if (lock_fd_ >= 0) return;
  path_ = top + "/PID" + std::to_string(getpid());
  MakeFolder(path_);
  own_folder_ = true;
  lock_fd_ = TakeFolder(path_);
}

ListingFolder::~ListingFolder() {
  if (lock_fd_ >= 0) close(lock_fd_);
  if (own_folder_) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}
