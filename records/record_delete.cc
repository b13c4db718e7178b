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
#include "platform/file_io.h"
#include "records/record_file.h"
#include "records/record_io.h"
#include "records/record_scratch.h"
#include "records/records_lock.h"
#include "records/sighting_record.h"

namespace {

// The copy's permissions and owner are the original's before it replaces it.
void TakeOver(const TemporaryFile& copy, const struct stat& original) {
  if (fchmod(copy.Fd(), original.st_mode & 07777) != 0) RaiseErrno(errno, 0, copy.Path());
  if (fchown(copy.Fd(), original.st_uid, original.st_gid) != 0) {
    // Only the owner's own group may be kept by an ordinary user; fine.
  }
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
  // The temporary copy: a name no DOS spelling of the programs can match,
  // removed again unless it has been renamed into place.
  TemporaryFile copy(target_dir == "." ? "" : target_dir, kDeleteCopyPrefix);
  if (copy.Error()) RaiseErrno(copy.Error(), 0, target_dir + "/" + kDeleteCopyPrefix + "XXXXXX");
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
    if (const int failure = WriteAt(copy.Fd(), out.data(), kept, written)) RaiseErrno(failure, 0, copy.Path());
    written += static_cast<int64_t>(kept);
  }
  TakeOver(copy, original);
  if (const int failure = copy.Finish()) RaiseErrno(failure, 0, copy.Path());
  if (const int failure = copy.RenameOver(target)) RaiseErrno(failure, 0, target);
  return count;
}
