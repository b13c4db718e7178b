#pragma once
// PKZIP 2.x compatible archives, written and read in-process. Members carry
// upper-case 8.3 names, are deflated, stamped with the DOS date and time of
// the clock, and never use zip64, so old DOS archivers read what we write.
// Archives that come from other systems are untrusted: only members the
// caller expects are extracted, by bare name and with a size cap.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/parallel_deflate.h"

enum class ZipErrorKind {
  kNotFound,       // the archive or a source file does not exist
  kUnreadable,     // not a zip archive, corrupt, encrypted, unknown method
  kUnexpected,     // a member that is not expected (a path, a directory, a stranger)
  kMissingMember,  // an expected member is absent
  kTooLarge,       // a member over its cap, or too big for a zip without zip64
  kBadName,        // a member name that is not a DOS 8.3 name
  kIo,             // the file system failed (disk full, permissions, ...)
};

class ZipError : public std::runtime_error {
 public:
  ZipError(ZipErrorKind kind, const std::string& message, int os_errno = 0)
      : std::runtime_error(message), kind_(kind), os_errno_(os_errno) {}
  ZipErrorKind kind() const { return kind_; }
  int os_errno() const { return os_errno_; }
  // The run-time error number (platform/error.h) this failure is reported as.
  int error_number() const;

 private:
  ZipErrorKind kind_;
  int os_errno_;
};

struct ZipMember {
  std::string name;  // as stored
  uint64_t size = 0;
  uint64_t compressed_size = 0;
  bool is_directory = false;
};

struct ZipExpectedMember {
  std::string name;   // bare 8.3 name, compared case-blind
  uint64_t max_size;  // bytes
};

// `name` upper-cased when it is a valid DOS 8.3 file name, else ZipError kBadName.
std::string DosMemberName(std::string_view name);

// Adds `source_path` to the archive as `member_name` (upper-cased 8.3), or
// replaces the member of that name (case-blind). Creates the archive when it
// does not exist. The archive is rewritten through a temporary file, so a
// failure leaves any earlier archive as it was.
// Returns what the deflating read and wrote.
DeflateOutcome ZipAddOrReplace(const std::string& archive_path, const std::string& member_name,
                               const std::string& source_path);

// The same for a member the caller deflates itself: `deflate` writes the raw
// deflate stream into `stream_fd` (an unnamed file beside the archive, from
// its start) and returns what it read and wrote. The archive is touched only
// once `deflate` has returned; whatever it throws is thrown again here, with
// the archive as it was.
void ZipAddOrReplaceDeflated(const std::string& archive_path, const std::string& member_name,
                             const std::function<DeflateOutcome(int stream_fd)>& deflate);

// Loads libzip now, where it is loaded at the first archive otherwise; a
// failure is left for that first archive to report.
void LoadZipLibrary() noexcept;

// A member deflated before its archive is written, on all cores, each block
// inflated again and compared with its source as it is made: the raw
// deflate stream waits in an unnamed file beside `archive_path` (gone with
// the object) until ZipCreateDeflated copies it in. libzip is loaded
// meanwhile, for the archive to come. ZipError when the source cannot be
// read, a block does not give it back, or the stream cannot be written.
class DeflatedMember {
 public:
  DeflatedMember(const std::string& archive_path, const std::string& source_path);
  const DeflateOutcome& outcome() const { return outcome_; }
  int stream_fd() const { return stream_.Get(); }

 private:
  OwnedFd stream_;
  DeflateOutcome outcome_;
};

struct ZipNewMember {
  std::string name;  // upper-cased 8.3
  const DeflatedMember* deflated;
};

// Writes a new archive at `archive_path`, which must not exist, holding
// `members` in order, in one pass and straight into that file; a failure
// leaves no file there. The caller syncs it.
void ZipCreateDeflated(const std::string& archive_path, const std::vector<ZipNewMember>& members);

// Every member in archive order.
std::vector<ZipMember> ZipListMembers(const std::string& archive_path);

// True when the archive holds `member_name` (case-blind) and its content is
// byte for byte the content of `source_path`.
bool ZipMemberMatchesFile(const std::string& archive_path, const std::string& member_name,
                          const std::string& source_path);

// The check for a member ZipCreateDeflated wrote from `deflated`, whose
// blocks were each inflated again as they were made: true when the member's
// method, sizes and CRC are the stream's and its bytes are the stream's,
// byte for byte. Together that is the member inflated and compared with its
// source.
bool ZipMemberHoldsStream(const std::string& archive_path, const std::string& member_name,
                          const DeflatedMember& deflated);

// Extracts the expected members into `dest_dir` under their upper-case names.
// The archive must hold each expected member exactly once, as a bare name,
// within its cap, and nothing else; otherwise ZipError and nothing is written
// to `dest_dir`. Members are written to temporary files first and renamed
// into place only when all of them were read and checked.
void ZipExtractExpected(const std::string& archive_path,
                        const std::vector<ZipExpectedMember>& expected,
                        const std::string& dest_dir);
