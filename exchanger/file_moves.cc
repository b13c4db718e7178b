/*
 * Puts files under a name that must still be free. A link is tried first where asked for, a copy
 * stands in when linking is unsupported, and the copy ends in the same non-replacing rename as a
 * plain move. A taken name comes back as false, while other failures are raised with their errno.
 */
#include "exchanger/file_moves.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/durable_file.h"
#include "platform/error.h"
#include "platform/file_io.h"

bool LinkUnsupported(int error) {
  return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP ||
         error == EOPNOTSUPP || error == ENOSYS;
}

bool MoveUnlessThere(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    // These errnos can mean that the flag is unsupported, so the plain rename below gets its turn;
    // the rest are real failures.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
      RaiseErrno(errno, 0, to);
    // A file system that cannot refuse a replacement: only one run works in
    // these folders (the run lock), so looking first is enough.
    struct stat st;
    // lstat does not follow links, so even a dangling symlink counts as there.
    if (::lstat(to.c_str(), &st) == 0) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) RaiseErrno(errno, 0, to);
  }
  SyncFolder(FolderOf(to));
  return true;
}

bool CopyUnlessThere(const std::string& from, const std::string& to) {
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return false;
  // Lying beside `to` keeps the final rename within one folder. A leftover copy is removed first,
  // or O_EXCL would fail on it.
  const std::string temp = to + ".new-copy";
  ::unlink(temp.c_str());
  try {
    const std::string bytes = ReadPlainFile(from);
    OwnedFd f(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!f.Valid()) RaiseErrno(errno, 0, temp);
    if (int e = WriteAll(f.Get(), bytes)) RaiseErrno(e, 0, temp);
    SyncDescriptor(f.Get(), temp);
    // Closed by hand so that a late write error is raised before the move.
    if (int e = f.Close()) RaiseErrno(e, 0, temp);
    if (MoveUnlessThere(temp, to)) return true;
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  ::unlink(temp.c_str());
  // Reached when `to` appeared while the copy was being written.
  return false;
}

bool LinkOrCopyUnlessThere(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    SyncFolder(FolderOf(to));
    return true;
  }
  if (errno == EEXIST) return false;
  if (!LinkUnsupported(errno)) RaiseErrno(errno, 0, to);
  return CopyUnlessThere(from, to);
}

bool SameFileBytes(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return false;
  // Two hard links to one inode need no reading.
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  return sa.st_size == sb.st_size && ReadPlainFile(a) == ReadPlainFile(b);
}
