#include "records/record_file.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/dos_name.h"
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
  AppendLocked(ResolveDosName("UFO.DAT", dir), record);
  AppendLocked(ResolveDosName("ufo.tmp", dir), record);
}
