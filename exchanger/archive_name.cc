/*
 * Makes archive names from a hash of the system's address and a counter kept in a file.
 * NextArchiveName reads the counter, steps past names that are taken, stores the following value
 * and only then returns the name. The counter is reduced to its span wherever it is read, used or
 * stored, so it always fits five digits.
 */
#include "exchanger/archive_name.h"

#include <sys/random.h>

#include <cctype>
#include <string>

#include "platform/dos_name.h"
#include "platform/durable_file.h"
#include "platform/error.h"

namespace {

constexpr const char* kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Fills from the right and pads with zeros: 37 in width 5 gives "00011". Higher digits that do not
// fit are lost, so callers reduce the value first.
std::string Base36(uint64_t value, int width) {
  std::string s(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, value /= 36)
    s[static_cast<std::size_t>(i)] = kDigits[value % 36];
  return s;
}

// The counter's next value as the file holds it; a missing or unreadable
// file starts the counter at a random place.
uint64_t StoredCounter() {
  const std::string text = ReadPlainFile(kArchiveCounterName);
  uint64_t value = 0;
  std::size_t digits = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    // A longer run of digits is treated as unreadable, which also keeps the sum far from
    // overflowing 64 bits.
    if (++digits > 15) break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (digits > 0 && digits <= 15) return value % kArchiveCounterSpan;
  uint64_t random = 0;
  if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
    RaiseError(err::kDeviceIoError, 0, "no random bits for a new archive counter");
  return random % kArchiveCounterSpan;
}

}  // namespace

std::string AddressTag(const std::string& ownAddress) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : ownAddress) h = (h ^ c) * 1099511628211ull;
  return Base36(h % (36 * 36 * 36), 3);
}

std::string ArchiveNameFor(const std::string& ownAddress, uint64_t counter) {
  return AddressTag(ownAddress) + Base36(counter % kArchiveCounterSpan, 5) + ".UFO";
}

// Tests the form only; the tag is not compared with any address.
bool IsArchiveNameForm(const std::string& name) {
  if (name.size() != 12) return false;
  for (std::size_t i = 0; i < 8; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return UpperDosName(name.substr(8)) == ".UFO";
}

std::string NextArchiveName(const std::string& ownAddress, const ReservedName& reserved) {
  uint64_t counter = StoredCounter();
  // One full round at most, so a completely taken span ends in the error below instead of looping
  // forever.
  for (uint64_t tries = 0; tries < kArchiveCounterSpan;
       ++tries, counter = (counter + 1) % kArchiveCounterSpan) {
    const std::string name = ArchiveNameFor(ownAddress, counter);
    if (!FindDosName(name).empty() || (reserved && reserved(name))) continue;
    // On disk before the name is used: never given out twice.
    WriteFileAtomically(kArchiveCounterName,
                        std::to_string((counter + 1) % kArchiveCounterSpan) + "\r\n");
    return name;
  }
  RaiseError(err::kFileAlreadyExists, 0, "every archive name is taken");
}
