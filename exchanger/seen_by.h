#pragma once
// SEENBY.DAT: the address of the system that packed an archive, four lines
// (zone, net, node, point) ended by CR LF. Old systems read only those and
// ignore the rest. After them this system writes the batch's trail:
//   ORIGIN <zone:net/node.point of the system where the sightings were saved>
//   BATCH <an id unique to this batch of sightings>
//   PASSED <address>     one line for every system that has tossed it
// so that a network with cycles carries every batch to every node once.
#include <string>
#include <vector>

#include "exchanger/mail_config.h"
#include "exchanger/node_list.h"

inline constexpr const char* kSeenByName = "SEENBY.DAT";
// What SEENBY.DAT may hold at most, as a receiver accepts it.
inline constexpr std::size_t kMaxSeenByBytes = 4096;

struct BatchTrail {
  NodeEntry sender;                 // the first four lines
  std::string origin;               // empty: an archive from an old system
  std::string batch;                // empty: an archive from an old system
  std::vector<std::string> passed;  // addresses, oldest first
};

// Appends ownZone, ownNet, ownNode, ownPoint as read from MAIL.CFG.
void AppendSeenBy(const std::string& path, const ExchangerConfig& config);

// The first four lines as text; "Input past end of file" when there are fewer.
NodeEntry ReadSenderAddress(const std::string& path);

// Longest values a received SEENBY.DAT may hold: every one is checked for
// its kind and length, so a forward stays within kMaxSeenByBytes.
inline constexpr std::size_t kMaxAddressValueLength = 12;  // one of the four lines
inline constexpr std::size_t kMaxTrailAddressLength = 51;  // an ORIGIN or PASSED address
inline constexpr std::size_t kMaxBatchIdLength = 100;

// The sender and the trail lines of a received SEENBY.DAT's text; unknown
// lines are ignored. "Type mismatch" for a line that is not of its kind: a
// sender line that is no address number, an ORIGIN or PASSED that is no
// address, a BATCH id not of an id's form or not made at the ORIGIN.
BatchTrail ParseSeenBy(const std::string& text);

// zone:net/node.point, each a number up to 32767 with blanks allowed
// around it, as a trail writes it.
bool IsAddressText(const std::string& address);
// Whether `id` is of the form NewBatchId makes at `origin`, or an old
// system's content id.
bool IsBatchIdFor(const std::string& id, const std::string& origin);

// This system's SEENBY.DAT for `trail`: its own four lines, then the trail.
// When it would pass kMaxSeenByBytes, the oldest PASSED lines after the
// origin's are left out (the batch id alone still stops a second toss).
std::string SeenByText(const ExchangerConfig& config, const BatchTrail& trail);

// This system's address as the trail writes it, blanks at the end cut.
std::string OwnAddress(const ExchangerConfig& config);
// An address compared as text, as the sender rule compares it.
std::string AddressKey(const std::string& joined);

// A new batch id: this system's address, the time and random bits.
std::string NewBatchId(const ExchangerConfig& config);

// A hash of a batch's records as the record rules count them: the
// seen-batch record keys on it beside the id, so that an id sent with other
// records suppresses nothing but itself.
std::string RecordsHash(const std::string& records);
// The same of a records file, read a piece at a time: a large outbound batch
// is never held in memory for it.
std::string RecordsFileHash(const std::string& path);

// The id of an old system's batch, which has none: from its sender and its
// records, so that every system it reaches gives it the same one.
std::string ContentBatchId(const NodeEntry& sender, const std::string& records);
