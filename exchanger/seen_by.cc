#include "exchanger/seen_by.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "exchanger/text_file.h"
#include "platform/error.h"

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

}  // namespace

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
  BatchTrail trail;
  trail.sender = NodeEntry{lines[0], lines[1], lines[2], lines[3]};
  for (std::size_t i = 4; i < lines.size(); ++i) {
    std::string value;
    if (Take(lines[i], kOrigin, value)) {
      trail.origin = value;
    } else if (Take(lines[i], kBatch, value)) {
      trail.batch = value;
    } else if (Take(lines[i], kPassed, value)) {
      if (!value.empty()) trail.passed.push_back(value);
    }
  }
  // A trail without its id is no trail: the archive is tossed as an old one.
  if (trail.batch.empty()) {
    trail.origin.clear();
    trail.passed.clear();
  }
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

std::string ContentBatchId(const NodeEntry& sender, const std::string& records) {
  // Two 64-bit multiply-rotate hashes of different seeds over 8-byte words,
  // read little-endian: 128 bits, the same on every system, at memory speed.
  uint64_t a = 14695981039346656037ull, b = 0x9e3779b97f4a7c15ull;
  auto mix = [&](const std::string& bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      uint64_t w = 0;
      for (int k = 7; k >= 0; --k) w = (w << 8) | static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      a = (a ^ w) * 0x100000001b3ull;
      a ^= a >> 32;
      b = (b + w) * 0xff51afd7ed558ccdull;
      b ^= b >> 29;
    }
    for (; i < bytes.size(); ++i) {
      a = (a ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
      b = (b + static_cast<unsigned char>(bytes[i])) * 0xff51afd7ed558ccdull;
    }
    a ^= bytes.size();
    b += bytes.size();
  };
  mix(AddressKey(JoinAddress(sender)) + "\n");
  mix(records);
  char hex[40];
  std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return std::string("old-") + hex;
}
