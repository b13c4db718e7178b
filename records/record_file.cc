#include "records/record_file.h"

#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/error.h"
#include "platform/dos_name.h"
#include "platform/durable_file.h"
#include "platform/file_io.h"
#include "records/pending_write.h"
#include "records/record_io.h"
#include "records/records_lock.h"

namespace {

int64_t OffsetOf(int32_t k) { return static_cast<int64_t>(k - 1) * static_cast<int64_t>(kRecordSize); }

// Writes one record at `offset`; on failure the file gets back its old length
// so that no torn record stays behind.
void WriteRecordAt(int fd, const std::string& resolved, int64_t offset, const SightingRecord& record) {
  const int64_t old_length = RecordFileLength(fd, resolved);
  const int failure = WriteAt(fd, record.bytes.data(), kRecordSize, offset);
  if (failure == 0) return;
  if (RecordFileLength(fd, resolved) > old_length && ftruncate(fd, static_cast<off_t>(old_length)) != 0) {
    // The original failure is the one worth reporting.
  }
  RaiseErrno(failure, 0, resolved);
}

// Appends to an already resolved file; the caller holds the records lock.
void AppendLocked(const std::string& resolved, const SightingRecord& record) {
  RecordFd fd(OpenRecordFile(resolved, true));
  const int32_t count = RecordsInLength(RecordFileLength(fd.get(), resolved));
  WriteRecordAt(fd.get(), resolved, static_cast<int64_t>(count) * static_cast<int64_t>(kRecordSize), record);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void RequireRecordNumber(int32_t k, const std::string& resolved) {
  if (k < 1) RaiseError(err::kBadRecordNumber, 0, resolved + ": record " + std::to_string(k));
}

}  // namespace

int32_t RecordCount(const std::string& path) {
  const std::string resolved = ResolveDosName(path);
  RecordFd fd(OpenRecordFile(resolved, false));
  return RecordsInLength(RecordFileLength(fd.get(), resolved));
}

SightingRecord ReadRecord(const std::string& path, int32_t k) {
  const std::string resolved = ResolveDosName(path);
  RequireRecordNumber(k, resolved);
  RecordFd fd(OpenRecordFile(resolved, false));
  SightingRecord record;
  const std::size_t got = ReadAt(fd.get(), record.bytes.data(), kRecordSize, OffsetOf(k), resolved);
  std::memset(record.bytes.data() + got, 0, kRecordSize - got);
  return record;
}

void AppendRecord(const std::string& path, const SightingRecord& record) {
  RecordsLock lock(RecordsDirOf(ResolveDosName(path)));
  // Resolved again under the lock: the last holder may just have created it.
  AppendLocked(ResolveDosName(path), record);
}

void WriteRecord(const std::string& path, int32_t k, const SightingRecord& record) {
  RecordsLock lock(RecordsDirOf(ResolveDosName(path)));
  const std::string resolved = ResolveDosName(path);
  RequireRecordNumber(k, resolved);
  RecordFd fd(OpenRecordFile(resolved, true));
  // Only a record that exists now: another writer may have deleted records
  // since it was read, and writing past the end would leave a gap.
  if (k > RecordsInLength(RecordFileLength(fd.get(), resolved)))
    RaiseError(err::kBadRecordNumber, 0, resolved + ": record " + std::to_string(k));
  WriteRecordAt(fd.get(), resolved, OffsetOf(k), record);
}

void ForEachRecord(const std::string& path,
                   const std::function<bool(int32_t number, const SightingRecord&)>& visit) {
  const std::string resolved = ResolveDosName(path);
  RecordFd fd(OpenRecordFile(resolved, false));
  const int32_t count = RecordsInLength(RecordFileLength(fd.get(), resolved));
  std::vector<char> block(static_cast<std::size_t>(kRecordsPerBlock) * kRecordSize);
  SightingRecord record;
  for (int32_t first = 1; first <= count; first += kRecordsPerBlock) {
    const int32_t wanted = std::min(kRecordsPerBlock, count - first + 1);
    const std::size_t bytes = static_cast<std::size_t>(wanted) * kRecordSize;
    const std::size_t got = ReadAt(fd.get(), block.data(), bytes, OffsetOf(first), resolved);
    if (got == 0) return;  // the file was cut short while we read it
    std::memset(block.data() + got, 0, bytes - got);
    const int32_t present = static_cast<int32_t>((got + kRecordSize - 1) / kRecordSize);
    for (int32_t i = 0; i < present; ++i) {
      std::memcpy(record.bytes.data(), block.data() + static_cast<std::size_t>(i) * kRecordSize, kRecordSize);
      if (!visit(first + i, record)) return;
    }
    if (present < wanted) return;
  }
}

void SaveNewSighting(const SightingRecord& record, const std::string& dir) {
  RecordsLock lock(dir);
  const std::string dat = ResolveDosName("UFO.DAT", dir);
  const std::string tmp = ResolveDosName("ufo.tmp", dir);
  RecordFd datFd(OpenRecordFile(dat, true));
  RecordFd tmpFd(OpenRecordFile(tmp, true));
  const int64_t datLength = RecordFileLength(datFd.get(), dat);
  const int64_t tmpLength = RecordFileLength(tmpFd.get(), tmp);
  const int64_t datAt = static_cast<int64_t>(RecordsInLength(datLength)) * kRecordSize;
  const int64_t tmpAt = static_cast<int64_t>(RecordsInLength(tmpLength)) * kRecordSize;
  const std::string bytes(record.bytes.data(), kRecordSize);
  // In both files or in neither: a writer killed between the two appends
  // leaves the note, and the next holder of the lock finishes both.
  NotePendingWrites(dir, {{BaseName(dat), datAt, true, bytes}, {BaseName(tmp), tmpAt, true, bytes}});
  int failure = WriteAt(datFd.get(), bytes.data(), kRecordSize, datAt);
  const std::string* failed = &dat;
  if (failure == 0) {
    failure = WriteAt(tmpFd.get(), bytes.data(), kRecordSize, tmpAt);
    failed = &tmp;
  }
  if (failure == 0 && SyncToDisk(datFd.get()) != 0) failure = errno, failed = &dat;
  if (failure == 0 && SyncToDisk(tmpFd.get()) != 0) failure = errno, failed = &tmp;
  if (failure != 0) {
    // A full disk: undo both, so that the sighting is in neither.
    if (::ftruncate(datFd.get(), static_cast<off_t>(datLength)) != 0 ||
        ::ftruncate(tmpFd.get(), static_cast<off_t>(tmpLength)) != 0) {
      // The note stays and finishes the save instead: both, then.
      RaiseErrno(failure, 0, *failed);
    }
    ClearPendingWrites(dir);
    RaiseErrno(failure, 0, *failed);
  }
  ClearPendingWrites(dir);
}

int64_t AppendRecordBlock(const std::string& path, const char* records, int32_t count,
                          const std::function<void(int64_t offset)>& beforeWriting) {
  const std::string dir = RecordsDirOf(ResolveDosName(path));
  std::unique_ptr<RecordFd> fd;
  std::string resolved;
  int64_t at = 0;
  {
    RecordsLock lock(dir);
    resolved = ResolveDosName(path);
    fd = std::make_unique<RecordFd>(OpenRecordFile(resolved, true));
    const int64_t length = RecordFileLength(fd->get(), resolved);
    at = static_cast<int64_t>(RecordsInLength(length)) * kRecordSize;
    NotePendingWrites(dir, {{BaseName(resolved), at, false, ""}});
    beforeWriting(at);
    const std::size_t bytes = static_cast<std::size_t>(count) * kRecordSize;
    if (const int failure = WriteAt(fd->get(), records, bytes, at)) {
      if (::ftruncate(fd->get(), static_cast<off_t>(length)) == 0) ClearPendingWrites(dir);
      RaiseErrno(failure, 0, resolved);
    }
  }
  // On disk before the caller records the block as done; doors need not wait for it.
  SyncDescriptor(fd->get(), resolved);
  return at;
}

std::string ReadRecordBytes(const std::string& path, int64_t offset, std::size_t size) {
  const std::string resolved = ResolveDosName(path);
  RecordFd fd(OpenRecordFile(resolved, false));
  std::string bytes(size, '\0');
  bytes.resize(ReadAt(fd.get(), bytes.data(), size, offset, resolved));
  return bytes;
}
