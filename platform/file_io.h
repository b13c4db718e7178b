#pragma once
// The few file operations every part repeats: an owned descriptor, writing
// all of a text, reading a whole file, and replacing a file by writing a
// temporary copy beside it and renaming it into place. They report errno
// (0: fine) so that each caller raises its own kind of error.
#include <string>
#include <string_view>

// A descriptor closed when its owner goes; -1 holds none.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { Reset(); }
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.Release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release();
  // Closes the one held (if any) and holds `fd`.
  void Reset(int fd = -1);
  // Closes now: 0, or the errno of close() (a write-back error shows here).
  int Close();

 private:
  int fd_ = -1;
};

// Opens `path` close-on-exec; an invalid OwnedFd with errno set on failure.
OwnedFd OpenFile(const std::string& path, int flags, unsigned mode = 0644);

// Writes all of `bytes`, past short writes and EINTR: 0 or errno.
int WriteAll(int fd, std::string_view bytes);

// The whole file into `contents`: 0 or errno.
int ReadFileContents(const std::string& path, std::string& contents);

// fsync(2) of a file or a folder, as fsync answers it (0, or -1 with errno
// set). Every sync of the programs goes through here, so that test support
// can model what a power cut keeps.
int SyncToDisk(int fd);

// Told before and after every SyncToDisk; BeforeSync may throw (a modelled
// power cut). Only test support installs one (nullptr removes it).
class SyncWatcher {
 public:
  virtual ~SyncWatcher() = default;
  virtual void BeforeSync(int fd) = 0;
  virtual void AfterSync(int fd) = 0;
};
void SetSyncWatcher(SyncWatcher* watcher);

// Syncs a folder after a rename in it, so that the new name survives a power
// cut; a folder that cannot be synced is let be (the rename is done).
void SyncDirectory(const std::string& dir);

// A temporary file `dir`/`prefix`XXXXXX that replaces a file by a rename:
// written, finished (synced and closed), then renamed over the target. It is
// removed again if it never got there.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& dir, const std::string& prefix);
  ~TemporaryFile();
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  TemporaryFile& operator=(TemporaryFile&&) = delete;

  // 0, or the errno of the creation (there is then no file).
  int Error() const { return error_; }
  int Fd() const { return fd_.Get(); }
  const std::string& Path() const { return path_; }
  // Syncs and closes the file: 0 or errno.
  int Finish();
  // Renames the finished file over `target` and syncs the folder: 0 or errno.
  int RenameOver(const std::string& target);

 private:
  OwnedFd fd_;
  std::string dir_;
  std::string path_;  // empty once renamed (or never made)
  int error_ = 0;
};
