#include "records/record_delete.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/dos_name.h"
#include "records/record_file.h"
#include "records/record_io.h"
#include "records/record_scratch.h"
#include "records/records_lock.h"
#include "records/sighting_record.h"

namespace {

// The temporary copy: a name no DOS spelling of the programs can match, removed
// again unless it has been renamed into place.
class TemporaryCopy {
 public:
  explicit TemporaryCopy(const std::string& dir) {
    std::string tmpl = (dir == "." ? std::string() : dir + "/") + kDeleteCopyPrefix + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    fd_ = mkostemp(buf.data(), O_CLOEXEC);
    if (fd_ < 0) RaiseErrno(errno, 0, tmpl);
    path_ = buf.data();
  }
  ~TemporaryCopy() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Gives the copy the original's permissions, puts it on disk and renames it
  // over `target`.
  void ReplaceFile(const std::string& target, const struct stat& original) {
    if (fchmod(fd_, original.st_mode & 07777) != 0) RaiseErrno(errno, 0, path_);
    if (fchown(fd_, original.st_uid, original.st_gid) != 0) {
      // Only the owner's own group may be kept by an ordinary user; fine.
    }
    if (fsync(fd_) != 0) RaiseErrno(errno, 0, path_);
    const int closing = close(fd_);
    fd_ = -1;
    if (closing != 0) RaiseErrno(errno, 0, path_);
    if (rename(path_.c_str(), target.c_str()) != 0) RaiseErrno(errno, 0, target);
    path_.clear();
  }

 private:
  int fd_ = -1;
  std::string path_;
};

void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (fsync(fd) != 0) {
    // The rename is done; a directory that cannot be synced is no failure.
  }
  close(fd);
}

std::string RealFile(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) RaiseErrno(errno, 0, path);
  std::string out(real);
  std::free(real);
  return out;
}

}  // namespace

int32_t DeleteRecord(const std::string& path, int32_t d) {
  const std::string dir = RecordsDirOf(ResolveDosName(path));
  RecordsLock lock(dir);
  const std::string resolved = ResolveDosName(path);
  RecordFd source(OpenRecordFile(resolved, true));
  struct stat original;
  if (fstat(source.get(), &original) != 0) RaiseErrno(errno, 0, resolved);
  const int32_t count = RecordsInLength(RecordFileLength(source.get(), resolved));
  if (count < 1) return count;

  // A UFO.DAT that is a link to the real file stays a link: the copy replaces
  // the file it points to, beside that file.
  const std::string target = RealFile(resolved);
  const std::string target_dir = RecordsDirOf(target);
  // Copies of deletes that were killed half way: nobody else makes one while
  // we hold the lock.
  RemoveRecordScratch(target_dir);
  TemporaryCopy copy(target_dir);
  std::vector<char> in(static_cast<std::size_t>(kRecordsPerBlock) * kRecordSize);
  std::vector<char> out(in.size());
  int64_t written = 0;
  for (int32_t first = 1; first <= count; first += kRecordsPerBlock) {
    const int32_t wanted = std::min(kRecordsPerBlock, count - first + 1);
    const std::size_t bytes = static_cast<std::size_t>(wanted) * kRecordSize;
    const std::size_t got = ReadAt(source.get(), in.data(),
                                   bytes, static_cast<int64_t>(first - 1) * kRecordSize, resolved);
    std::memset(in.data() + got, 0, bytes - got);  // a trailing fragment is zero-filled
    std::size_t kept = 0;
    for (int32_t i = 0; i < wanted; ++i) {
      if (first + i == d) continue;
      std::memcpy(out.data() + kept, in.data() + static_cast<std::size_t>(i) * kRecordSize, kRecordSize);
      kept += kRecordSize;
    }
    if (const int failure = WriteAt(copy.fd(), out.data(), kept, written)) RaiseErrno(failure, 0, copy.path());
    written += static_cast<int64_t>(kept);
  }
  copy.ReplaceFile(target, original);
  SyncDirectory(target_dir);
  return count;
}
