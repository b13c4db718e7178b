/*
 * Replaces, reads and deletes files so that a finished step survives a power cut. The pattern
 * throughout is to change the file, then sync the folder that holds its name, because syncing a
 * file alone need not save its directory entry. Failures are raised as DoorError with the path
 * concerned, and OwnedFd closes the descriptor when one is thrown.
 */
#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/error.h"
#include "platform/file_io.h"

namespace {

void WriteAllOrRaise(int fd, const std::string& bytes, const std::string& what) {
  if (int e = WriteAll(fd, bytes)) RaiseErrno(e, 0, what);
}

}  // namespace

// "a/b" gives "a", "/b" gives "/" and "b" gives ".". The root needs its own case, as the cut would
// otherwise leave an empty text that cannot be opened.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// EINVAL is let through because fsync reports it for descriptors that do not support syncing.
void SyncDescriptor(int fd, const std::string& what) {
  if (SyncToDisk(fd) != 0 && errno != EINVAL) RaiseErrno(errno, 0, what);
}

void SyncFile(const std::string& path) {
  OwnedFd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!f.Valid()) RaiseErrno(errno, 0, path);
  SyncDescriptor(f.Get(), path);
}

void SyncFolder(const std::string& dir) {
  OwnedFd f(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!f.Valid()) RaiseErrno(errno, 0, dir);
  SyncDescriptor(f.Get(), dir);
}

// The order carries the guarantee: write, set the mode, sync, close, rename, sync the folder.
// Until the rename, `path` still holds its old content, so a failure before it costs only the
// temporary file. That file lies in the same folder because rename cannot cross file systems.
void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::string tmpl = path + ".new-XXXXXX";
  // mkostemp replaces the X's in place, so it needs a writable buffer that ends in a zero byte.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  OwnedFd f(::mkostemp(name.data(), O_CLOEXEC));
  if (!f.Valid()) RaiseErrno(errno, 0, path);
  const std::string temp = name.data();
  try {
    WriteAllOrRaise(f.Get(), bytes, temp);
    // mkostemp creates the file readable by its owner only. fchmod ignores the umask, so the
    // result is 0644 whatever mode the replaced file had.
    if (::fchmod(f.Get(), 0644) != 0) RaiseErrno(errno, 0, temp);
    // Must come before the rename, or a crash could leave the new name pointing at data that never
    // reached the disk.
    SyncDescriptor(f.Get(), temp);
    if (int e = f.Close()) RaiseErrno(e, 0, temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) RaiseErrno(errno, 0, path);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // Outside the try block, since the temporary name is gone by now. An error here means that the
  // new content is in place but may not outlast a power cut.
  SyncFolder(FolderOf(path));
}

std::string ReadPlainFile(const std::string& path) {
  OwnedFd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!f.Valid()) {
    if (errno == ENOENT) return "";
    // With O_NOFOLLOW, a link as the last part of the path makes open fail with ELOOP.
    if (errno == ELOOP) RaiseError(err::kBadFileName, 0, path + ": a link, not a file");
    RaiseErrno(errno, 0, path);
  }
  struct stat st;
  if (::fstat(f.Get(), &st) != 0) RaiseErrno(errno, 0, path);
  if (!S_ISREG(st.st_mode)) RaiseError(err::kBadFileName, 0, path + ": not a plain file");
  // Read straight into place; a file that grows meanwhile is read to its end.
  std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    // The buffer starts one byte larger than the file: 100 bytes fill 100 of 101, and the next
    // read returns 0 without any growth. Only a file that grew fills it and doubles it.
    if (got == text.size()) text.resize(text.size() * 2);
    const ssize_t n = ::read(f.Get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno(errno, 0, path);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

void RemoveDurably(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return;
    RaiseErrno(errno, 0, path);
  }
  SyncFolder(FolderOf(path));
}

// Folders are compared as text, so a/x, a/y and b/z lead to one sync of a and one of b. A failure
// other than a missing file throws at once, before any folder is synced, and files already deleted
// stay deleted.
void RemoveDurably(const std::vector<std::string>& paths) {
  std::vector<std::string> folders;
  for (const std::string& path : paths) {
    if (::unlink(path.c_str()) != 0) {
      if (errno == ENOENT) continue;
      RaiseErrno(errno, 0, path);
    }
    const std::string folder = FolderOf(path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  for (const std::string& folder : folders) SyncFolder(folder);
}
