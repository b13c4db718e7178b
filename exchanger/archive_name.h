#pragma once
// The exchange archive's name: eight letters and digits and ".UFO", a DOS
// 8.3 name. The first three are a hash of this system's own address, the
// other five a counter kept in the door's directory (ZARKPOST.CNT) that
// only ever goes forward: no other system makes the same name, this one
// never makes a name twice, and there is no limit per day or hour. Old
// systems look for *.UFO and need nothing more.
#include <cstdint>
#include <functional>
#include <string>

inline constexpr const char* kArchiveCounterName = "ZARKPOST.CNT";
// Five base-36 digits: the counter goes round after this many names.
inline constexpr uint64_t kArchiveCounterSpan = 36ull * 36 * 36 * 36 * 36;

// The three characters this system's names start with.
std::string AddressTag(const std::string& ownAddress);

// The name for counter value `counter` (taken modulo kArchiveCounterSpan).
std::string ArchiveNameFor(const std::string& ownAddress, uint64_t counter);

// Whether `name` is of the form above (any case).
bool IsArchiveNameForm(const std::string& name);

// `reserved` names names taken though no file has them yet (chosen by an
// unfinished job).
using ReservedName = std::function<bool(const std::string&)>;

// The next name of the counter: the counter's advance is on disk before the
// name is given, so a run killed after using it never gives it again. A name
// that names a file in the current directory (a counter restored from an old
// backup) or is reserved is passed over. A new counter starts at a random
// place, so that two systems whose addresses share a tag rarely meet.
std::string NextArchiveName(const std::string& ownAddress, const ReservedName& reserved = {});
