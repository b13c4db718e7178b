/*
 * Writes, lists, compares and extracts zip archives through libzip, with the compression of new
 * members done outside it. A member is first deflated into a nameless file, then offered to libzip
 * through a callback source whose stat describes finished deflate data. libzip pulls those bytes
 * during zip_close, so the stream's descriptor and the callback's state have to live until then.
 * Readers open the archive with a consistency check, and failures reach the caller as ZipError.
 * Extraction checks the whole member list before it creates a file, and renames nothing until
 * every member has been read.
 */
#include "platform/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_name.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/parallel_deflate.h"
#include "platform/quiet_thread.h"

namespace {

// Used both for the real compression and for what libzip is told about the member, so the two
// agree.
constexpr zip_uint32_t kDeflateLevel = 6;
constexpr uint64_t kMaxPlainZipSize = 0xFFFFFFFEull;  // beyond this libzip turns to zip64
constexpr std::size_t kChunk = 64 * 1024;

// Discards instead of closing: a handle dropped by an exception leaves the archive on disk as it
// was. Code that wants its changes written releases the handle and calls zip_close itself.
struct ZipCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Letters and digits of either case pass here; DosMemberName does the uppercasing. The dot is left
// out, so a second dot in a name makes it invalid.
bool IsDosNameChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  // strchr also finds the terminating zero of its string, so a NUL byte would count as a match
  // without the first test.
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// A name with no directory part that cannot step out of the target folder.
bool IsBareName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The colon is refused along with both slashes because it separates a drive from the rest of a
  // DOS path.
  return name.find_first_of("/\\:") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Sorts libzip's codes into the kinds callers act on: absent, damaged or undecodable, and system
// trouble. The message is copied out of the error here, so the caller may finish or discard its
// owner afterwards. The error itself stays the caller's to release.
ZipError FromZipError(zip_error_t* error, const std::string& what) {
  int code = zip_error_code_zip(error);
  std::string message = what + ": " + zip_error_strerror(error);
  // The second code is an errno only when the error type says so; for zlib errors it is a zlib
  // code, which must not be reported as an errno.
  int sys = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
  switch (code) {
    case ZIP_ER_NOENT:
      return ZipError(ZipErrorKind::kNotFound, message, ENOENT);
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_EOF:
      return ZipError(ZipErrorKind::kUnreadable, message);
    case ZIP_ER_MEMORY:
      return ZipError(ZipErrorKind::kIo, message, ENOMEM);
    default:
      // An open or read error can carry ENOENT in its system part; it is sorted with the plain
      // not-found code so that callers see one kind for both.
      if (sys == ENOENT) return ZipError(ZipErrorKind::kNotFound, message, sys);
      return ZipError(ZipErrorKind::kIo, message, sys);
  }
}

// Returns a non-null handle or throws. With ZIP_CREATE a missing file is no error, and libzip
// starts an empty archive in memory.
ZipHandle OpenArchive(const std::string& path, int flags) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), flags, &code);
  if (za == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // zip_open keeps no errno; for a failed open the file system's reason is
    // the likely one, so look again.
    if (code == ZIP_ER_OPEN || code == ZIP_ER_READ) {
      struct stat st;
      // If stat succeeds, the file is there but could not be opened or read, and the precise
      // reason is gone, so EIO stands in. If stat fails, its errno is used, for example EACCES for
      // a directory that may not be searched.
      int sys = ::stat(path.c_str(), &st) != 0 ? errno : EIO;
      zip_error_fini(&error);
      ZipErrorKind kind = sys == ENOENT ? ZipErrorKind::kNotFound : ZipErrorKind::kIo;
      throw ZipError(kind, path + ": " + std::strerror(sys), sys);
    }
    // The exception is built before zip_error_fini, since the text from zip_error_strerror belongs
    // to the error object.
    ZipError e = FromZipError(&error, path);
    zip_error_fini(&error);
    throw e;
  }
  return ZipHandle(za);
}

// Packs the year since 1980 into the top 7 bits, the month into 4 and the day into 5. 15 March
// 2024 gives 44 << 9 | 3 << 5 | 15 = 0x586F. Clamping to 1980..2107 keeps the year offset within
// 0..127; without it a year outside that range would wrap into a wrong one.
uint16_t DosDate(const DateTime& t) {
  int year = std::clamp(t.year, 1980, 2107);
  return static_cast<uint16_t>(((year - 1980) << 9) | (t.month << 5) | t.day);
}

// Hours take the top 5 bits, minutes 6 and seconds 5. Five bits cannot hold 59, so seconds are
// stored in steps of two: 13:45:30 becomes 13 << 11 | 45 << 5 | 15 = 0x6DAF, and 13:45:31 gives
// the same value.
uint16_t DosTime(const DateTime& t) {
  return static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

// For calls that leave their error in the archive handle. Passing -1 as `rc` throws that error
// unconditionally, which the add and replace paths use after freeing their source.
void CheckZip(zip_t* za, int rc, const std::string& what) {
  if (rc < 0) throw FromZipError(zip_get_error(za), what);
}

// Reads one opened member into `fd`, at most `cap` bytes; returns the count.
uint64_t CopyMember(zip_file_t* zf, int fd, uint64_t cap, const std::string& what) {
  std::vector<char> buffer(kChunk);
  uint64_t total = 0;
  for (;;) {
    zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
    if (n < 0) throw FromZipError(zip_file_get_error(zf), what);
    if (n == 0) return total;
    total += static_cast<uint64_t>(n);
    // Counts the bytes really unpacked, whatever size the archive declares. The test comes before
    // the write, so the file never grows past `cap`; a member of exactly `cap` bytes is accepted.
    if (total > cap) throw ZipError(ZipErrorKind::kTooLarge, what + ": larger than " + std::to_string(cap) + " bytes");
    const char* p = buffer.data();
    zip_int64_t left = n;
    while (left > 0) {
      // write may take fewer bytes than asked for, so the loop moves on by what was accepted until
      // the chunk is used up.
      ssize_t w = ::write(fd, p, static_cast<size_t>(left));
      if (w < 0) {
        if (errno == EINTR) continue;
        int sys = errno;
        throw ZipError(ZipErrorKind::kIo, what + ": " + std::strerror(sys), sys);
      }
      p += w;
      left -= w;
    }
  }
}

// Reads up to `want` bytes, stopping early only at the end of the file.
std::size_t ReadFull(int fd, char* out, std::size_t want, const std::string& what) {
  // A result below `want` therefore means end of file, never a short read, and the comparison in
  // ZipMemberMatchesFile relies on that.
  std::size_t got = 0;
  while (got < want) {
    ssize_t r = ::read(fd, out + got, want - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      int sys = errno;
      throw ZipError(ZipErrorKind::kIo, what + ": " + std::strerror(sys), sys);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// A libzip source that hands over data deflated already: the stat tells
// libzip the method, both sizes and the CRC, so it copies the stream into the
// archive as it is, and the container stays libzip's.
struct RawDeflateSource {
  // Borrowed, not owned: whoever fills in this struct keeps the descriptor open until zip_close
  // has returned.
  int fd = -1;  // the raw deflate stream, read from offset 0
  uint64_t offset = 0;
  // The sizes and CRC handed to libzip. They must describe exactly the bytes behind `fd`, because
  // libzip copies them into the member's headers.
  DeflateOutcome outcome;
  time_t mtime = 0;
  // Where the callback leaves its failure for libzip to fetch through ZIP_SOURCE_ERROR. It needs
  // zip_error_init before use and zip_error_fini after.
  zip_error_t error;
};

// libzip calls this with one command at a time and the struct as `state`. Negative results mean
// failure, with the details left in `error`; a read that returns 0 means the end of the stream.
zip_int64_t RawDeflateCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* raw = static_cast<RawDeflateSource*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      // Rewinds, so the stream can be opened and read from the start more than once.
      raw->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      for (;;) {
        // pread with an own offset leaves the descriptor's file position alone; after deflating,
        // that position need not be at the start of the stream.
        const ssize_t n = ::pread(raw->fd, data, static_cast<std::size_t>(len), static_cast<off_t>(raw->offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          zip_error_set(&raw->error, ZIP_ER_READ, errno);
          return -1;
        }
        raw->offset += static_cast<uint64_t>(n);
        return n;
      }
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      // The macro checks that `len` matches the size of the struct and sets the error itself, so a
      // null result needs no further report.
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &raw->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->size = raw->outcome.in_size;
      st->comp_size = raw->outcome.out_size;
      st->crc = raw->outcome.crc;
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->mtime = raw->mtime;
      // libzip trusts only the fields flagged here. Without the method and size flags it could not
      // tell that the data is compressed already.
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                  ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      // Copies the stored codes into libzip's buffer; this is how the reason for an earlier -1
      // reaches zip_get_error.
      return zip_error_to_data(&raw->error, data, len);
    // Nothing to release: the struct and its descriptor belong to the function that made the
    // source.
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&raw->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// The source keeps a pointer to `raw`, not a copy, so `raw` must neither move nor die before
// libzip is done with it. The caller owns the returned source until an add or replace succeeds.
zip_source_t* RawSource(RawDeflateSource& raw, const std::string& name) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(RawDeflateCallback, &raw, &error);
  if (source == nullptr) {
    ZipError e = FromZipError(&error, name);
    zip_error_fini(&error);
    throw e;
  }
  zip_error_fini(&error);
  return source;
}

// Runs after the member has been added or replaced, since the settings are attached to its index.
// The time is the moment of packing, not the modification time of the source file.
void SetMemberFields(zip_t* za, zip_uint64_t i, const std::string& archive_path) {
  // Deflate, so that libzip takes the stream as it is (an old member that
  // was stored would otherwise make it decompress and store ours).
  CheckZip(za, zip_set_file_compression(za, i, ZIP_CM_DEFLATE, kDeflateLevel), archive_path);
  DateTime now = Now();
  CheckZip(za, zip_file_set_dostime(za, i, DosTime(now), DosDate(now), 0), archive_path);
  // Made on DOS, plain archive-bit file: what a DOS archiver expects to see.
  CheckZip(za, zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_DOS, 0x20), archive_path);
}

// The archive libzip writes, as a source of our own: a new file written in
// place in large pieces. libzip's own file source writes through a temporary
// name, and choosing that name starts its encryption library, which costs
// more than writing a small archive.
struct NewArchiveFile {
  // Also needed after opening, to unlink the file when writing fails.
  std::string path;
  // Doubles as a state flag: non-negative from BEGIN_WRITE until the commit or Discard. Discard
  // thus leaves alone both a finished archive and an existing file that O_EXCL refused to replace.
  int fd = -1;
  std::vector<char> buffer;  // bytes not yet written, from `buffer_at`
  uint64_t buffer_at = 0;
  uint64_t position = 0;  // where the next write goes
  uint64_t end = 0;       // the file's length, counting the buffer
  zip_error_t error;

  // Writes the buffer out at `buffer_at` and makes the next buffer begin at `position`. On failure
  // the buffer is kept and `error` is set. With an empty buffer it succeeds without writing.
  bool Flush() {
    std::size_t done = 0;
    while (done < buffer.size()) {
      // The target offset is given explicitly, so the descriptor's own position plays no part, and
      // a short write continues at `buffer_at + done`.
      const ssize_t n = ::pwrite(fd, buffer.data() + done, buffer.size() - done,
                                 static_cast<off_t>(buffer_at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        zip_error_set(&error, ZIP_ER_WRITE, errno);
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    buffer.clear();
    buffer_at = position;
    return true;
  }
  // Closes and deletes an unfinished archive. Calling it again does nothing, which lets the
  // rollback command and the cleanup in ZipCreateDeflated both use it.
  void Discard() {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
      ::unlink(path.c_str());
    }
  }
};

// Twice as much or more may still arrive in one piece; this is the level that triggers a flush,
// not a limit on what is accepted.
constexpr std::size_t kArchiveWriteBuffer = 256 * 1024;

// Write side of a libzip source. libzip begins a write, sends pieces and seeks between them, then
// commits or rolls back. The read commands are stubs, since there is no earlier content to read.
zip_int64_t NewArchiveCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* file = static_cast<NewArchiveFile*>(state);
  switch (cmd) {
    case ZIP_SOURCE_STAT:
      // Nothing there yet: libzip starts an empty archive.
      zip_error_set(&file->error, ZIP_ER_READ, ENOENT);
      return -1;
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL: return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
      // O_EXCL makes creation fail when something already has this name, a symbolic link included,
      // so an existing file is not overwritten. The file comes into being only here, during
      // zip_close.
      file->fd = ::open(file->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (file->fd < 0) {
        zip_error_set(&file->error, ZIP_ER_OPEN, errno);
        return -1;
      }
      file->buffer.reserve(kArchiveWriteBuffer);
      return 0;
    case ZIP_SOURCE_WRITE: {
      const auto* bytes = static_cast<const char*>(data);
      // Flushes first when the new piece would not fit. With 200 KiB waiting and 100 KiB arriving,
      // the 200 KiB go out and the buffer then holds 100 KiB. This must precede the change of
      // `position`, which Flush takes as the start of the next buffer.
      if (file->buffer.size() + len > kArchiveWriteBuffer && !file->Flush()) return -1;
      file->buffer.insert(file->buffer.end(), bytes, bytes + len);
      file->position += len;
      // After a seek back, writing over earlier bytes moves `position` without making the file
      // longer, hence the maximum.
      file->end = std::max(file->end, file->position);
      // A piece larger than the buffer goes out at once.
      if (file->buffer.size() >= kArchiveWriteBuffer && !file->Flush()) return -1;
      return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &file->error);
      if (args == nullptr) return -1;
      // An unknown `whence` falls through to the end-of-file base here and is rejected just below,
      // before the result is used.
      int64_t base = args->whence == SEEK_SET   ? 0
                     : args->whence == SEEK_CUR ? static_cast<int64_t>(file->position)
                                                : static_cast<int64_t>(file->end);
      const int64_t to = base + args->offset;
      if (to < 0 ||
          (args->whence != SEEK_SET && args->whence != SEEK_CUR && args->whence != SEEK_END)) {
        zip_error_set(&file->error, ZIP_ER_INVAL, 0);
        return -1;
      }
      // The buffer describes one unbroken range of the file, so pending bytes must go out at their
      // old place before the position jumps.
      if (!file->Flush()) return -1;
      file->position = static_cast<uint64_t>(to);
      // Flush left `buffer_at` at the old position; without this line the next piece would be
      // written there.
      file->buffer_at = file->position;
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(file->position);
    case ZIP_SOURCE_COMMIT_WRITE: {
      if (!file->Flush()) return -1;
      const int fd = file->fd;
      // Cleared before close, because the descriptor must not be closed twice even when close
      // reports an error. Discard then sees nothing to do, so the failure branch unlinks the file
      // itself.
      file->fd = -1;
      if (::close(fd) != 0) {
        zip_error_set(&file->error, ZIP_ER_WRITE, errno);
        ::unlink(file->path.c_str());
        return -1;
      }
      return 0;
    }
    case ZIP_SOURCE_ROLLBACK_WRITE: file->Discard(); return 0;
    case ZIP_SOURCE_REMOVE:
      // A file that is gone already counts as removed.
      if (::unlink(file->path.c_str()) != 0 && errno != ENOENT) {
        zip_error_set(&file->error, ZIP_ER_REMOVE, errno);
        return -1;
      }
      return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&file->error, data, len);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
          ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
          ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    default: zip_error_set(&file->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

// Takes the errno as an argument so that it is read at the call, before building the message can
// change it.
[[noreturn]] void ThrowIo(const std::string& what, int sys) {
  ZipErrorKind kind = sys == ENOENT ? ZipErrorKind::kNotFound : ZipErrorKind::kIo;
  throw ZipError(kind, what + ": " + std::strerror(sys), sys);
}

// A file that is gone from the directory as soon as it is made: the deflated
// stream waits here, beside the archive, until libzip has copied it.
int AnonymousFileBeside(const std::string& archive_path) {
  const auto slash = archive_path.rfind('/');
  // For out/A.ZIP this is out; a bare A.ZIP uses the current directory.
  const std::string dir = slash == std::string::npos ? "." : archive_path.substr(0, slash);
  // O_TMPFILE makes a file that has no name at all, but not every file system supports it. On any
  // failure the code below makes a named file and unlinks it at once.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string tmpl = dir + "/.deflate-XXXXXX";
  // mkostemp writes the chosen name into its argument, so it gets a writable, zero-terminated
  // copy.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) ThrowIo(dir, errno);
  ::unlink(name.data());
  return fd;
}

}  // namespace

// Maps the kind to a number from the err namespace. kIo alone looks at the stored errno, and falls
// back to a device error when there is none.
int ZipError::error_number() const {
  switch (kind_) {
    case ZipErrorKind::kNotFound:
      return err::kFileNotFound;
    case ZipErrorKind::kMissingMember:
      return err::kFileNotFound;
    case ZipErrorKind::kUnreadable:
      return err::kDeviceIoError;
    case ZipErrorKind::kUnexpected:
    case ZipErrorKind::kBadName:
      return err::kBadFileName;
    case ZipErrorKind::kTooLarge:
      return err::kOverflow;
    case ZipErrorKind::kIo:
      return os_errno_ != 0 ? ErrorFromErrno(os_errno_) : err::kDeviceIoError;
  }
  return err::kDeviceIoError;
}

std::string DosMemberName(std::string_view name) {
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  bool ok = !base.empty() && base.size() <= 8 && ext.size() <= 3 &&
            (dot == std::string_view::npos || !ext.empty());
  for (char c : base) ok = ok && IsDosNameChar(c);
  for (char c : ext) ok = ok && IsDosNameChar(c);
  if (!ok) throw ZipError(ZipErrorKind::kBadName, "not a DOS 8.3 member name: " + std::string(name));
  return UpperDosName(name);
}

DeflateOutcome ZipAddOrReplace(const std::string& archive_path, const std::string& member_name,
                               const std::string& source_path) {
  // Called for its check alone, so a bad name fails before the source is touched; the uppercased
  // result is computed again further down.
  DosMemberName(member_name);
  struct stat st;
  if (::stat(source_path.c_str(), &st) != 0) {
    int sys = errno;
    ZipErrorKind kind = sys == ENOENT ? ZipErrorKind::kNotFound : ZipErrorKind::kIo;
    throw ZipError(kind, source_path + ": " + std::strerror(sys), sys);
  }
  // A directory or a pipe is refused before open, which could otherwise block on a pipe without a
  // writer.
  if (!S_ISREG(st.st_mode)) throw ZipError(ZipErrorKind::kIo, source_path + ": not a regular file", EISDIR);
  if (static_cast<uint64_t>(st.st_size) > kMaxPlainZipSize)
    throw ZipError(ZipErrorKind::kTooLarge, source_path + ": too large for a PKZIP 2 archive");

  // Deflated on all cores first (level 6, as PKZIP and Info-ZIP do by
  // default); libzip then only copies the stream.
  DeflateOutcome made;
  // The lambda runs while the stream file exists but before the archive is opened, so a source
  // that fails to deflate leaves the archive untouched.
  ZipAddOrReplaceDeflated(archive_path, member_name, [&](int stream_fd) {
    const int in = ::open(source_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) ThrowIo(source_path, errno);
    OwnedFd in_closer(in);
    DeflateOptions options;
    options.level = kDeflateLevel;
    DeflateOutcome outcome;
    if (!ParallelDeflate(in, stream_fd, options, outcome)) ThrowIo(source_path, errno);
    // The other function returns nothing, so the outcome is carried out through the captured
    // variable.
    made = outcome;
    return outcome;
  });
  return made;
}

void ZipAddOrReplaceDeflated(const std::string& archive_path, const std::string& member_name,
                             const std::function<DeflateOutcome(int stream_fd)>& deflate) {
  const std::string name = DosMemberName(member_name);
  // Whether the archive is new or the member replaced, the level is the
  // stream's, never libzip's default.
  RawDeflateSource deflated;
  zip_error_init(&deflated.error);
  // Declared ahead of the archive handle and so destroyed after it: when the handle is discarded,
  // libzip may still call the source, whose error must then be valid.
  struct ErrorFini {
    zip_error_t* e;
    ~ErrorFini() { zip_error_fini(e); }
  } error_fini{&deflated.error};
  OwnedFd stream(AnonymousFileBeside(archive_path));
  deflated.fd = stream.Get();
  deflated.outcome = deflate(stream.Get());
  deflated.mtime = ::time(nullptr);
  // Checked again on real figures: data that does not compress comes out slightly larger than it
  // went in, so the deflated size can pass the limit when the input does not.
  if (deflated.outcome.in_size > kMaxPlainZipSize || deflated.outcome.out_size > kMaxPlainZipSize)
    throw ZipError(ZipErrorKind::kTooLarge, name + ": too large for a PKZIP 2 archive");
  ZipHandle za = OpenArchive(archive_path, ZIP_CREATE);
  zip_source_t* source = RawSource(deflated, name);

  // Ignores case, so an existing game.cfg is found for GAME.CFG and replaced instead of gaining a
  // second entry.
  zip_int64_t index = zip_name_locate(za.get(), name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
  if (index >= 0) {
    if (zip_file_replace(za.get(), static_cast<zip_uint64_t>(index), source, 0) < 0) {
      // libzip takes over the source only when the call succeeds; after a failure it is still ours
      // to free.
      zip_source_free(source);
      CheckZip(za.get(), -1, archive_path);
    }
    // Replacing keeps the old spelling of the name, so the member is renamed to the uppercase
    // form.
    CheckZip(za.get(), zip_file_rename(za.get(), static_cast<zip_uint64_t>(index), name.c_str(), ZIP_FL_ENC_CP437),
             archive_path);
  } else {
    index = zip_file_add(za.get(), name.c_str(), source, ZIP_FL_ENC_CP437);
    if (index < 0) {
      zip_source_free(source);
      CheckZip(za.get(), -1, archive_path);
    }
  }
  SetMemberFields(za.get(), static_cast<zip_uint64_t>(index), archive_path);

  // Released first because a successful zip_close frees the handle, and the deleter would then
  // discard it a second time. A failed close leaves it alive, so that branch reads the error and
  // discards it by hand.
  zip_t* raw = za.release();
  if (zip_close(raw) < 0) {
    ZipError e = FromZipError(zip_get_error(raw), archive_path);
    zip_discard(raw);
    throw e;
  }
}

// Holds the deflated stream and its outcome for a later ZipCreateDeflated or ZipMemberHoldsStream.
// The constructor either completes both or throws.
DeflatedMember::DeflatedMember(const std::string& archive_path, const std::string& source_path)
    : stream_(AnonymousFileBeside(archive_path)) {
  struct stat st;
  // Our own plain file, never what a link planted there points to.
  const int in = ::open(source_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) ThrowIo(source_path, errno);
  OwnedFd in_closer(in);
  // Asks about the opened descriptor, not the path, so the checks apply to the very file that is
  // deflated.
  if (::fstat(in, &st) != 0) ThrowIo(source_path, errno);
  if (!S_ISREG(st.st_mode))
    throw ZipError(ZipErrorKind::kIo, source_path + ": not a regular file", EISDIR);
  if (static_cast<uint64_t>(st.st_size) > kMaxPlainZipSize)
    throw ZipError(ZipErrorKind::kTooLarge, source_path + ": too large for a PKZIP 2 archive");
  // Loading libzip takes as long as deflating a small member: both at once.
  std::thread loader = QuietThread(LoadZipLibrary);
  DeflateOptions options;
  options.level = kDeflateLevel;
  options.check = true;
  const bool deflated = ParallelDeflate(in, stream_.Get(), options, outcome_);
  // Saved before join, which may change errno. The join itself comes before the throw, since
  // destroying a joinable thread ends the program.
  const int error = errno;
  loader.join();
  if (!deflated) ThrowIo(source_path, error);
  if (outcome_.in_size > kMaxPlainZipSize || outcome_.out_size > kMaxPlainZipSize)
    throw ZipError(ZipErrorKind::kTooLarge, source_path + ": too large for a PKZIP 2 archive");
}

// Builds a fresh archive from members deflated beforehand. The DeflatedMember objects are borrowed
// and must outlive the call. Names are validated as they are added, and since the file is created
// only in zip_close, a bad or repeated name fails without leaving one behind.
void ZipCreateDeflated(const std::string& archive_path, const std::vector<ZipNewMember>& members) {
  NewArchiveFile file;
  file.path = archive_path;
  zip_error_init(&file.error);
  // The order of declarations matters: the archive handle is destroyed first, then the member
  // errors, and last this cleanup. libzip can thus still reach every source's state while it lets
  // go of them.
  struct Cleanup {
    NewArchiveFile& file;
    ~Cleanup() {
      file.Discard();
      zip_error_fini(&file.error);
    }
  } cleanup{file};
  // Sized once and never grown, because libzip keeps pointers to the elements.
  std::vector<RawDeflateSource> raws(members.size());
  for (RawDeflateSource& raw : raws) zip_error_init(&raw.error);
  struct RawsFini {
    std::vector<RawDeflateSource>& raws;
    ~RawsFini() {
      for (RawDeflateSource& raw : raws) zip_error_fini(&raw.error);
    }
  } raws_fini{raws};

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_function_create(NewArchiveCallback, &file, &error);
  zip_t* za =
      target == nullptr ? nullptr : zip_open_from_source(target, ZIP_CREATE | ZIP_EXCL, &error);
  if (za == nullptr) {
    // When opening fails, the target source was not taken over and has to be freed here; on
    // success it belongs to the archive.
    if (target != nullptr) zip_source_free(target);
    ZipError e = FromZipError(&error, archive_path);
    zip_error_fini(&error);
    throw e;
  }
  zip_error_fini(&error);
  ZipHandle archive(za);
  // Read once, so the sources of all members carry the same time.
  const time_t now = ::time(nullptr);
  for (std::size_t m = 0; m < members.size(); ++m) {
    const std::string name = DosMemberName(members[m].name);
    raws[m].fd = members[m].deflated->stream_fd();
    raws[m].outcome = members[m].deflated->outcome();
    raws[m].mtime = now;
    zip_source_t* source = RawSource(raws[m], name);
    const zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_CP437);
    if (index < 0) {
      zip_source_free(source);
      CheckZip(za, -1, archive_path);
    }
    SetMemberFields(za, static_cast<zip_uint64_t>(index), archive_path);
  }
  zip_t* raw = archive.release();
  if (zip_close(raw) < 0) {
    ZipError e = FromZipError(zip_get_error(raw), archive_path);
    zip_discard(raw);
    throw e;
  }
}

std::vector<ZipMember> ZipListMembers(const std::string& archive_path) {
  ZipHandle za = OpenArchive(archive_path, ZIP_RDONLY | ZIP_CHECKCONS);
  std::vector<ZipMember> members;
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    CheckZip(za.get(), zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st), archive_path);
    ZipMember m;
    // Names are kept as raw bytes, without conversion to UTF-8. A member without a name is listed
    // with an empty one.
    m.name = (st.valid & ZIP_STAT_NAME) && st.name != nullptr ? st.name : "";
    m.size = st.size;
    m.compressed_size = st.comp_size;
    // The zip format marks a directory by a trailing slash; a backslash is accepted as well.
    m.is_directory = !m.name.empty() && (m.name.back() == '/' || m.name.back() == '\\');
    members.push_back(std::move(m));
  }
  return members;
}

// Compares unpacked content, so compression method and level do not matter. A missing member is an
// ordinary false, while an unreadable archive or source throws.
bool ZipMemberMatchesFile(const std::string& archive_path, const std::string& member_name,
                          const std::string& source_path) {
  ZipHandle za = OpenArchive(archive_path, ZIP_RDONLY | ZIP_CHECKCONS);
  zip_int64_t index = zip_name_locate(za.get(), member_name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
  if (index < 0) return false;
  OwnedFd source = OpenFile(source_path, O_RDONLY);
  if (!source.Valid()) {
    int sys = errno;
    ZipErrorKind kind = sys == ENOENT ? ZipErrorKind::kNotFound : ZipErrorKind::kIo;
    throw ZipError(kind, source_path + ": " + std::strerror(sys), sys);
  }
  const int fd = source.Get();
  ZipFileHandle zf(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(index), 0));
  if (!zf) throw FromZipError(zip_get_error(za.get()), archive_path);
  std::vector<char> from_zip(kChunk), from_file(kChunk);
  for (;;) {
    zip_int64_t n = zip_fread(zf.get(), from_zip.data(), from_zip.size());
    if (n < 0) throw FromZipError(zip_file_get_error(zf.get()), archive_path);
    // The member ended: the file must end here too. Otherwise read as many bytes.
    std::size_t want = n == 0 ? 1 : static_cast<std::size_t>(n);
    std::size_t got = ReadFull(fd, from_file.data(), want, source_path);
    if (n == 0) return got == 0;
    if (got != want || std::memcmp(from_zip.data(), from_file.data(), want) != 0) return false;
  }
}

namespace {

// The index of `member_name` when the archive says it is deflated, with the
// sizes and CRC of `made`; -1 otherwise. `st` is its entry.
zip_int64_t IndexFitting(zip_t* za, const std::string& archive_path, const std::string& member_name,
                         const DeflateOutcome& made, zip_stat_t& st) {
  // A member that is merely absent is not an error here; a failing stat of one that exists throws.
  const zip_int64_t index = zip_name_locate(za, member_name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
  if (index < 0) return -1;
  CheckZip(za, zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st), archive_path);
  // Each value is compared only when libzip marks it as valid; a missing one counts as not
  // fitting.
  const bool fits = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                    (st.valid & ZIP_STAT_SIZE) && st.size == made.in_size &&
                    (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size == made.out_size &&
                    (st.valid & ZIP_STAT_CRC) && st.crc == made.crc;
  return fits ? index : -1;
}

}  // namespace

// Compares the compressed bytes in the archive with the stream they were made from, without
// inflating either. Equal sizes and CRC in the directory are required first, which spares reading
// the data when the entry already differs.
bool ZipMemberHoldsStream(const std::string& archive_path, const std::string& member_name,
                          const DeflatedMember& deflated) {
  const DeflateOutcome& made = deflated.outcome();
  ZipHandle za = OpenArchive(archive_path, ZIP_RDONLY | ZIP_CHECKCONS);
  zip_stat_t st;
  const zip_int64_t index = IndexFitting(za.get(), archive_path, member_name, made, st);
  if (index < 0) return false;
  // ZIP_FL_COMPRESSED makes zip_fread return the stored deflate data instead of unpacking it.
  ZipFileHandle zf(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED));
  if (!zf) throw FromZipError(zip_get_error(za.get()), archive_path);
  std::vector<char> from_zip(kChunk * 4), from_stream(kChunk * 4);
  uint64_t done = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(zf.get(), from_zip.data(), from_zip.size());
    if (n < 0) throw FromZipError(zip_file_get_error(zf.get()), archive_path);
    // Equal so far is not enough: the archive must also have delivered the full length of the
    // stream.
    if (n == 0) return done == made.out_size;
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(n)) {
      const ssize_t r = ::pread(deflated.stream_fd(), from_stream.data() + got,
                                static_cast<std::size_t>(n) - got, static_cast<off_t>(done + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) ThrowIo(archive_path, errno);
      // The stream ended while the archive still had data.
      if (r == 0) return false;
      got += static_cast<std::size_t>(r);
    }
    if (std::memcmp(from_zip.data(), from_stream.data(), got) != 0) return false;
    done += got;
  }
}

// The archive must hold exactly the expected members, in any order: an extra, repeated, encrypted,
// oversized or missing one is refused before anything is written to `dest_dir`.
void ZipExtractExpected(const std::string& archive_path,
                        const std::vector<ZipExpectedMember>& expected,
                        const std::string& dest_dir) {
  ZipHandle za = OpenArchive(archive_path, ZIP_RDONLY | ZIP_CHECKCONS);
  // For each expected member, its index in the archive, or -1 while it has not been seen. This
  // serves to detect duplicates and gaps, and later to open the members.
  std::vector<zip_int64_t> found(expected.size(), -1);
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    CheckZip(za.get(), zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st), archive_path);
    std::string name = (st.valid & ZIP_STAT_NAME) && st.name != nullptr ? st.name : "";
    // One past the last index means no match. A name with a directory part skips the comparison
    // and so ends as unexpected.
    std::size_t which = expected.size();
    if (IsBareName(name)) {
      for (std::size_t e = 0; e < expected.size(); ++e)
        if (SameDosName(name, expected[e].name)) which = e;
    }
    if (which == expected.size())
      throw ZipError(ZipErrorKind::kUnexpected, archive_path + ": unexpected member \"" + name + "\"");
    if (found[which] >= 0)
      throw ZipError(ZipErrorKind::kUnexpected, archive_path + ": member " + name + " appears twice");
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      throw ZipError(ZipErrorKind::kUnreadable, archive_path + ": member " + name + " is encrypted");
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
      throw ZipError(ZipErrorKind::kUnreadable, archive_path + ": member " + name + " uses an unknown method");
    // An early refusal by the declared size; CopyMember applies the same limit again to the bytes
    // that come out.
    if (st.size > expected[which].max_size)
      throw ZipError(ZipErrorKind::kTooLarge, archive_path + ": member " + name + " is larger than " +
                                                  std::to_string(expected[which].max_size) + " bytes");
    found[which] = i;
  }
  for (std::size_t e = 0; e < expected.size(); ++e)
    if (found[e] < 0)
      throw ZipError(ZipErrorKind::kMissingMember, archive_path + ": member " + expected[e].name + " is missing");

  // Read everything into temporary files first; rename only when all are
  // good. The ones not renamed remove themselves.
  std::vector<TemporaryFile> temps;
  // With the room reserved, adding a file does not move the ones already held.
  temps.reserve(expected.size());
  for (std::size_t e = 0; e < expected.size(); ++e) {
    TemporaryFile& temp = temps.emplace_back(dest_dir, ".unzip-");
    if (int sys = temp.Error()) {
      ZipErrorKind kind = sys == ENOENT ? ZipErrorKind::kNotFound : ZipErrorKind::kIo;
      throw ZipError(kind, dest_dir + ": " + std::strerror(sys), sys);
    }
    ZipFileHandle zf(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(found[e]), 0));
    if (!zf) throw FromZipError(zip_get_error(za.get()), archive_path);
    std::string what = archive_path + ": member " + expected[e].name;
    CopyMember(zf.get(), temp.Fd(), expected[e].max_size, what);
    // Permissions are set through the descriptor while it is open, so Finish comes second and is
    // skipped when fchmod fails.
    int sys = ::fchmod(temp.Fd(), 0644) != 0 ? errno : temp.Finish();
    if (sys != 0) throw ZipError(ZipErrorKind::kIo, what + ": " + std::strerror(sys), sys);
  }
  for (std::size_t e = 0; e < expected.size(); ++e) {
    // The name comes from the caller's list, not from the archive, and is uppercased whatever case
    // the archive used.
    std::string target = dest_dir + "/" + UpperDosName(expected[e].name);
    if (int sys = temps[e].RenameOver(target))
      throw ZipError(ZipErrorKind::kIo, target + ": " + std::strerror(sys), sys);
  }
}
