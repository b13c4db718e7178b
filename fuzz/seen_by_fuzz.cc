// SEENBY.DAT of a received archive, and the one this system forwards.
// Invariant: a SEENBY.DAT within the receivers' cap that reads is forwarded
// within that cap too, and the forward reads back with this system as its
// sender, the batch's id, and this system last on the trail.
#include <string>

#include "exchanger/mail_config.h"
#include "exchanger/seen_by.h"
#include "fuzz/fuzz_support.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxSeenByBytes) return 0;  // refused on arrival
  const std::string text(reinterpret_cast<const char*>(data), size);
  BatchTrail received;
  try {
    received = ParseSeenBy(text);
  } catch (const DoorError&) {
    return 0;
  }
  ExchangerConfig self;
  self.ownZone = "21";
  self.ownNet = "4";
  self.ownNode = "180";
  self.ownPoint = "0";
  // The trail the toss forwards, built as it builds it.
  BatchTrail trail;
  trail.batch = received.batch.empty() ? ContentBatchId(received.sender, "") : received.batch;
  trail.origin = received.batch.empty() ? AddressKey(JoinAddress(received.sender)) : received.origin;
  trail.passed = received.batch.empty() ? std::vector<std::string>{trail.origin} : received.passed;
  trail.passed.push_back(OwnAddress(self));
  const std::string forward = SeenByText(self, trail);
  FUZZ_CHECK(forward.size() <= kMaxSeenByBytes,
             std::to_string(forward.size()) + " bytes forwarded from " + std::to_string(size) + " received");
  const BatchTrail back = ParseSeenBy(forward);
  FUZZ_CHECK(JoinAddress(back.sender) == JoinAddress(NodeEntry{"21", "4", "180", "0"}), Visible(forward));
  FUZZ_CHECK(back.batch == trail.batch, Visible(forward));
  FUZZ_CHECK(!back.passed.empty() && back.passed.back() == OwnAddress(self), Visible(forward));
  return 0;
}
