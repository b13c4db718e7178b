/*
 * Models what a disk would hold by copying live state into two maps at each completed sync: file
 * data by file identity, and folder listings by folder identity. Reading the model walks the
 * listings from the root and looks up each file's data, so a name and its data can date from
 * different syncs. BeforeSync counts and may cut the power; AfterSync records. After a cut the
 * model stays frozen until PowerCutNow rebuilds the folder from it or CutAtSync sets a new cut.
 */
#include "testsupport/power_cut_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening this path gives a fresh file position, so reading a file back leaves the caller's
// descriptor where it was.
std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The inode and birth time of `path` below `dirfd` (the descriptor itself
// with an empty path); the inode alone where the file system has no birth time.
std::pair<uint64_t, int64_t> KeyOf(int dirfd, const char* path, bool* folder = nullptr,
                                   bool* file = nullptr) {
  // A failed lookup gives {0, -1} and leaves the flags as the caller set them, so callers start
  // them at false. A symbolic link is not followed and sets neither flag, which keeps it out of
  // the listings.
  struct statx sx {};
  const int flags = AT_SYMLINK_NOFOLLOW | (*path == '\0' ? AT_EMPTY_PATH : 0);
  if (statx(dirfd, path, flags, STATX_INO | STATX_BTIME | STATX_TYPE, &sx) != 0) return {0, -1};
  if (folder) *folder = S_ISDIR(sx.stx_mode);
  if (file) *file = S_ISREG(sx.stx_mode);
  const int64_t born =
      (sx.stx_mask & STATX_BTIME)
          ? static_cast<int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec
          : 0;
  return {sx.stx_ino, born};
}

}  // namespace

PowerCutDisk::PowerCutDisk(const std::string& root) : root_path_(root) {
  SnapshotAll();
  // Registered last: if SnapshotAll throws, no watcher is left pointing at a half-built object.
  SetSyncWatcher(this);
}

void PowerCutDisk::SnapshotAll() {
  contents_.clear();
  folders_.clear();
  bool folder = false;
  root_ = KeyOf(AT_FDCWD, root_path_.c_str(), &folder);
  if (!folder) throw std::runtime_error("no folder " + root_path_);
  Snapshot(root_path_);
  for (const auto& e : fs::recursive_directory_iterator(root_path_)) {
    if (e.is_directory()) {
      Snapshot(e.path().string());
    } else if (e.is_regular_file()) {
      contents_[KeyOf(AT_FDCWD, e.path().c_str())] = ReadAll(e.path().string());
    }
  }
}

PowerCutDisk::~PowerCutDisk() { SetSyncWatcher(nullptr); }

void PowerCutDisk::CutAtSync(int n) {
  // The target is an absolute count: with 3 syncs done, n = 2 gives 5, and the fifth sync throws.
  cut_at_ = n == 0 ? 0 : syncs_ + n;
  cut_ = false;
}

void PowerCutDisk::Snapshot(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::map<std::string, Entry>& names = folders_[KeyOf(dirfd(d), "")];
  // The old listing goes first, so names removed or renamed away since the last sync of this
  // folder vanish from the model too. Only names and keys are taken here, never file data.
  names.clear();
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool folder = false, file = false;
    const Key key = KeyOf(dirfd(d), e->d_name, &folder, &file);
    if (folder || file) names[name] = Entry{key, folder};
  }
  closedir(d);
}

void PowerCutDisk::BeforeSync(int) {
  if (cut_) return;  // the machine is off: nothing more reaches the disk
  ++syncs_;
  if (cut_at_ != 0 && syncs_ == cut_at_) {
    // Set before the throw, so syncs made while the stack unwinds change nothing.
    cut_ = true;
    throw PowerCut{};
  }
}

void PowerCutDisk::AfterSync(int fd) {
  if (cut_) return;
  bool folder = false, file = false;
  const Key key = KeyOf(fd, "", &folder, &file);
  if (file) {
    // Stored even when no synced folder names the file yet; it shows up once its folder is synced.
    contents_[key] = ReadAll(FdPath(fd));
  } else if (folder) {
    // Read through a path of its own: the caller's descriptor keeps its place.
    char target[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink(FdPath(fd).c_str(), target, sizeof target - 1);
    if (n > 0) Snapshot(std::string(target, static_cast<std::size_t>(n)));
  }
}

void PowerCutDisk::Collect(const Key& folder, const std::string& prefix,
                           std::map<std::string, std::string>& out) const {
  const auto names = folders_.find(folder);
  if (names == folders_.end()) return;  // a folder never synced holds nothing
  for (const auto& [name, entry] : names->second) {
    if (entry.folder) {
      out[prefix + name + "/"] = "";
      Collect(entry.key, prefix + name + "/", out);
    } else {
      const auto data = contents_.find(entry.key);
      // A synced name whose data never was synced reads as an empty file.
      out[prefix + name] = data == contents_.end() ? std::string() : data->second;
    }
  }
}

std::map<std::string, std::string> PowerCutDisk::OnDisk() const {
  std::map<std::string, std::string> files;
  Collect(root_, "", files);
  return files;
}

std::map<std::string, std::string> PowerCutDisk::Live() const {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root_path_)) {
    const std::string rel = fs::relative(e.path(), root_path_).string();
    // Folders get a trailing slash and empty content, as in Collect, so the result compares
    // directly with OnDisk.
    if (e.is_directory()) files[rel + "/"] = "";
    else if (e.is_regular_file()) files[rel] = ReadAll(e.path().string());
  }
  return files;
}

void PowerCutDisk::PowerCutNow() {
  const auto files = OnDisk();
  for (const auto& e : fs::directory_iterator(root_path_)) fs::remove_all(e.path());
  for (const auto& [rel, data] : files) {
    const std::string path = root_path_ + "/" + rel;
    if (!rel.empty() && rel.back() == '/') {
      fs::create_directories(path);
    } else {
      fs::create_directories(fs::path(path).parent_path());
      std::ofstream(path, std::ios::binary) << data;
    }
  }
  // What came back is on disk now (new inodes): the model starts again.
  SnapshotAll();
  // syncs_ runs on, which is harmless because CutAtSync counts from its current value.
  cut_ = false;
  cut_at_ = 0;
}
