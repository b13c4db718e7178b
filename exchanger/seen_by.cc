#include "exchanger/seen_by.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "exchanger/text_file.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "records/sighting_record.h"

namespace {

constexpr const char* kOrigin = "ORIGIN ";
constexpr const char* kBatch = "BATCH ";
constexpr const char* kPassed = "PASSED ";

bool Take(const std::string& line, const char* key, std::string& value) {
  const std::string k = key;
  if (line.rfind(k, 0) != 0) return false;
  value = AddressKey(line.substr(k.size()));
  return true;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool HexDigit(char c) { return Digit(c) || (c >= 'a' && c <= 'f'); }

// Blanks, one to five digits of a value up to 32767, blanks.
bool AddressNumber(std::string_view v) {
  if (v.size() > kMaxAddressValueLength) return false;
  std::size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  const std::size_t start = i;
  long value = 0;
  while (i < v.size() && Digit(v[i]) && i - start < 5) value = value * 10 + (v[i++] - '0');
  if (i == start || value > 32767) return false;
  while (i < v.size() && v[i] == ' ') ++i;
  return i == v.size();
}

[[noreturn]] void RaiseMalformed(std::size_t line, const std::string& what) {
  RaiseError(err::kTypeMismatch, 0,
             std::string(kSeenByName) + " line " + std::to_string(line + 1) + " is not " + what);
}

// The part of a batch id that names where it was made: the address with
// its blanks as the id spells them.
std::string IdSpelling(const std::string& address) {
  std::string s = address;
  for (char& c : s)
    if (c == ' ' || c == '\r' || c == '\n') c = '_';
  return s;
}

}  // namespace

bool IsAddressText(const std::string& address) {
  if (address.size() > kMaxTrailAddressLength) return false;
  std::size_t at = 0;
  for (char separator : {':', '/', '.', '\0'}) {
    const std::size_t end = separator == '\0' ? address.size() : address.find(separator, at);
    if (end == std::string::npos || !AddressNumber(std::string_view(address).substr(at, end - at)))
      return false;
    at = end + 1;
  }
  return true;
}

bool IsBatchIdFor(const std::string& id, const std::string& origin) {
  if (id.empty() || id.size() > kMaxBatchIdLength) return false;
  if (id.rfind("old-", 0) == 0) {
    // An old system's batch, named from its records by the first system
    // that took it.
    if (id.size() != 36) return false;
    for (std::size_t i = 4; i < id.size(); ++i)
      if (!HexDigit(id[i])) return false;
    return true;
  }
  // origin "-" time "-" random bits, as NewBatchId makes it.
  const std::string from = IdSpelling(origin) + "-";
  if (origin.empty() || id.rfind(from, 0) != 0) return false;
  const std::string rest = id.substr(from.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 16 || rest.size() - dash - 1 != 16)
    return false;
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (i != dash && !HexDigit(rest[i])) return false;
  return true;
}

void AppendSeenBy(const std::string& path, const ExchangerConfig& config) {
  AppendTextLines(path, {config.ownZone, config.ownNet, config.ownNode, config.ownPoint});
}

NodeEntry ReadSenderAddress(const std::string& path) {
  const auto lines = TextLines(ReadTextFile(path));
  if (lines.size() < 4) RaiseError(err::kInputPastEnd, 0, path + " holds fewer than four lines");
  return NodeEntry{lines[0], lines[1], lines[2], lines[3]};
}

std::string AddressKey(const std::string& joined) {
  std::string s = joined;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string OwnAddress(const ExchangerConfig& config) {
  return AddressKey(JoinAddress(NodeEntry{config.ownZone, config.ownNet, config.ownNode, config.ownPoint}));
}

BatchTrail ParseSeenBy(const std::string& text) {
  const auto lines = TextLines(text);
  if (lines.size() < 4) RaiseError(err::kInputPastEnd, 0, std::string(kSeenByName) + " holds fewer than four lines");
  static const char* const kSenderParts[] = {"a zone", "a net", "a node", "a point"};
  for (std::size_t i = 0; i < 4; ++i)
    if (!AddressNumber(lines[i])) RaiseMalformed(i, std::string(kSenderParts[i]) + " number");
  BatchTrail trail;
  trail.sender = NodeEntry{lines[0], lines[1], lines[2], lines[3]};
  bool sawOrigin = false, sawBatch = false;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    std::string value;
    if (Take(lines[i], kOrigin, value)) {
      if (sawOrigin || !IsAddressText(value)) RaiseMalformed(i, "one origin address");
      trail.origin = value;
      sawOrigin = true;
    } else if (Take(lines[i], kBatch, value)) {
      if (sawBatch) RaiseMalformed(i, "the one batch id");
      trail.batch = value;
      sawBatch = true;
    } else if (Take(lines[i], kPassed, value)) {
      if (!IsAddressText(value)) RaiseMalformed(i, "an address");
      trail.passed.push_back(value);
    }
  }
  // A trail without its id is no trail: the archive is tossed as an old one.
  if (trail.batch.empty()) {
    if (sawBatch) RaiseMalformed(4, "a batch id (an empty BATCH line)");
    trail.origin.clear();
    trail.passed.clear();
    return trail;
  }
  // An id says where it was made; one that is not the trail's origin, or
  // not of an id's form, is a forgery or damage.
  if (!IsBatchIdFor(trail.batch, trail.origin))
    RaiseError(err::kTypeMismatch, 0,
               std::string(kSeenByName) + ": the BATCH id is not an id made at its ORIGIN " +
                   trail.origin);
  return trail;
}

std::string SeenByText(const ExchangerConfig& config, const BatchTrail& trail) {
  std::string head;
  for (const std::string* v : {&config.ownZone, &config.ownNet, &config.ownNode, &config.ownPoint})
    head += *v + "\r\n";
  head += kOrigin + trail.origin + "\r\n";
  head += kBatch + trail.batch + "\r\n";
  std::vector<std::string> passed = trail.passed;
  auto text = [&] {
    std::string t = head;
    for (const auto& p : passed) t += kPassed + p + "\r\n";
    return t;
  };
  std::string t = text();
  while (t.size() > kMaxSeenByBytes && passed.size() > 2) {
    passed.erase(passed.begin() + 1);
    t = text();
  }
  // Every value is checked for its length on receipt, so this holds; a
  // forward the next system would refuse is never sent.
  if (t.size() > kMaxSeenByBytes)
    RaiseError(err::kTypeMismatch, 0,
               std::string(kSeenByName) + " would pass " + std::to_string(kMaxSeenByBytes) +
                   " bytes; nothing was sent");
  return t;
}

std::string NewBatchId(const ExchangerConfig& config) {
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
    RaiseError(err::kDeviceIoError, 0, "no random bits for a batch id");
  char hex[64];
  std::snprintf(hex, sizeof hex, "-%llx-", static_cast<unsigned long long>(std::time(nullptr)));
  std::string id = OwnAddress(config) + hex;
  for (unsigned char b : random) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    id += two;
  }
  // The id travels as one word on its line.
  for (char& c : id)
    if (c == ' ' || c == '\r' || c == '\n') c = '_';
  return id;
}

namespace {

// Two 64-bit multiply-rotate hashes of different seeds over 8-byte words,
// read little-endian: 128 bits, the same on every system, at memory speed.
// Fed in pieces (all but the last a whole number of words), it gives what one
// Mix of the whole gives.
struct Hash128 {
  uint64_t a = 14695981039346656037ull, b = 0x9e3779b97f4a7c15ull;
  std::size_t fed = 0;
  void Feed(const char* bytes, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t w = 0;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, bytes + i, 8);
      } else {
        for (int k = 7; k >= 0; --k) w = (w << 8) | static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      }
      a = (a ^ w) * 0x100000001b3ull;
      a ^= a >> 32;
      b = (b + w) * 0xff51afd7ed558ccdull;
      b ^= b >> 29;
    }
    for (; i < size; ++i) {
      a = (a ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
      b = (b + static_cast<unsigned char>(bytes[i])) * 0xff51afd7ed558ccdull;
    }
    fed += size;
  }
  void Finish() {
    a ^= fed;
    b += fed;
    fed = 0;
  }
  void Mix(const std::string& bytes) {
    Feed(bytes.data(), bytes.size());
    Finish();
  }
  std::string Hex() const {
    char hex[40];
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return hex;
  }
};

}  // namespace

std::string ContentBatchId(const NodeEntry& sender, const std::string& records) {
  Hash128 h;
  h.Mix(AddressKey(JoinAddress(sender)) + "\n");
  h.Mix(records);
  return "old-" + h.Hex();
}

std::string RecordsHash(const std::string& records) {
  // As the record rules count them: a trailing fragment of half a record or
  // more is a record, zero-filled; a shorter one is none.
  const std::size_t count = (records.size() + kRecordSize / 2) / kRecordSize;
  std::string whole = records.substr(0, std::min(records.size(), count * kRecordSize));
  whole.resize(count * kRecordSize, '\0');
  Hash128 h;
  h.Mix(whole);
  return h.Hex();
}

std::string RecordsFileHash(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) RaiseErrno(errno, 0, path);
  OwnedFd closer(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) RaiseErrno(errno, 0, path);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t whole = (size + kRecordSize / 2) / kRecordSize * kRecordSize;
  // A whole number of words a piece, so the pieces hash as the whole would.
  std::vector<char> buffer(static_cast<std::size_t>(std::min<uint64_t>(1 << 20, whole)));
  Hash128 h;
  uint64_t done = 0;
  while (done < whole) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), whole - done));
    std::size_t got = 0;
    while (got < want && done + got < size) {
      const std::size_t ask = static_cast<std::size_t>(std::min<uint64_t>(want - got, size - (done + got)));
      const ssize_t n = ::pread(fd, buffer.data() + got, ask, static_cast<off_t>(done + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RaiseErrno(errno, 0, path);
      if (n == 0) break;  // shorter than it was: the rest counts as the zero fill
      got += static_cast<std::size_t>(n);
    }
    std::memset(buffer.data() + got, 0, want - got);  // the last record's zero fill
    h.Feed(buffer.data(), want);
    done += want;
  }
  h.Finish();
  return h.Hex();
}
