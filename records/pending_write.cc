/*
 * Keeps a text note of intended record writes and repairs the record files from it. Noting turns
 * each write into a header line, followed by the raw bytes for a whole write, and closes with an
 * end line. Settling reads the note back, repairs each named file and removes the note last.
 * Rewriting at a fixed offset and cutting at a record boundary give the same result when repeated,
 * so a kill during settling is mended by the next run.
 */
#include "records/pending_write.h"

#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "platform/dos_name.h"
#include "platform/durable_file.h"
#include "platform/error.h"
#include "records/record_io.h"
#include "records/sighting_record.h"

namespace {

constexpr const char* kEndMark = "END\n";

std::string NotePath(const std::string& dir) { return ResolveDosName(kPendingWriteName, dir); }

// A header ends at a newline, but a whole write's bytes are taken by their stated size, since
// record bytes may contain newlines themselves. Running out of text before an END line raises,
// even when the entries before it were good.
std::vector<PendingWrite> ParseNote(const std::string& text, const std::string& path) {
  std::vector<PendingWrite> writes;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line == "END") return writes;
    std::istringstream in(line);
    char kind = 0;
    PendingWrite w;
    std::size_t size = 0;
    in >> kind >> w.name >> w.offset;
    if (kind == 'W') in >> size;
    if (!in || (kind != 'W' && kind != 'T') || w.name.find('/') != std::string::npos || w.offset < 0) break;
    w.whole = kind == 'W';
    if (w.whole) {
      if (text.size() - at < size) break;
      w.bytes = text.substr(at, size);
      at += size;
    }
    writes.push_back(std::move(w));
  }
  // A note is replaced in one step, so it is whole or absent; anything else
  // was not written by us, and guessing at it could only do harm.
  RaiseError(err::kBadFileName, 0, path + ": not a note of pending writes; move it away");
}

void Settle(const std::string& dir, const PendingWrite& w) {
  const std::string resolved = ResolveDosName(w.name, dir);
  RecordFd fd(OpenRecordFile(resolved, true));
  if (w.whole) {
    if (const int failure = WriteAt(fd.get(), w.bytes.data(), w.bytes.size(), w.offset))
      RaiseErrno(failure, 0, resolved);
  } else {
    const int64_t length = RecordFileLength(fd.get(), resolved);
    if (length > w.offset) {
      // Integer division drops the torn tail: with offset 207 and length 771, 564 / 207 gives 2,
      // so the cut falls at 207 + 414 = 621.
      const int64_t whole = w.offset + (length - w.offset) / static_cast<int64_t>(kRecordSize) *
                                           static_cast<int64_t>(kRecordSize);
      if (whole != length && ::ftruncate(fd.get(), static_cast<off_t>(whole)) != 0) RaiseErrno(errno, 0, resolved);
    }
  }
  SyncDescriptor(fd.get(), resolved);
}

}  // namespace

void NotePendingWrites(const std::string& dir, const std::vector<PendingWrite>& writes) {
  std::string text;
  for (const PendingWrite& w : writes) {
    if (w.whole)
      text += "W " + w.name + " " + std::to_string(w.offset) + " " + std::to_string(w.bytes.size()) + "\n" + w.bytes;
    else
      text += "T " + w.name + " " + std::to_string(w.offset) + "\n";
  }
  text += kEndMark;
  WriteFileAtomically(NotePath(dir), text);
}

void ClearPendingWrites(const std::string& dir) { RemoveDurably(NotePath(dir)); }

void SettlePendingWrites(const std::string& dir) {
  const std::string path = NotePath(dir);
  const std::string text = ReadPlainFile(path);
  if (text.empty()) {
    if (::access(path.c_str(), F_OK) == 0) RemoveDurably(path);
    return;
  }
  // The note is parsed to its END before the first file is touched, so a malformed later entry
  // cannot leave earlier ones applied.
  for (const PendingWrite& w : ParseNote(text, path)) Settle(dir, w);
  RemoveDurably(path);
}
