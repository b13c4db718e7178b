// SEENBY.DAT of a received archive, and the one this system forwards.
// Invariant: a SEENBY.DAT within the receivers' cap that reads is forwarded
// within that cap too, and the forward reads back with this system as its
// sender, the batch's id, and this system last on the trail.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "exchanger/mail_config.h"
#include "exchanger/seen_by.h"
#include "fuzz/fuzz_support.h"
#include "platform/error.h"

namespace {

// A received SEENBY.DAT from the input's parts: the four address lines, then
// ORIGIN, BATCH and PASSED lines whose values may be repeated up to a long
// trail, so that short inputs reach texts near the cap.
std::string Composed(FuzzedDataProvider& in) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += in.ConsumeRandomLengthString(8) + "\r\n";
  auto value = [&] {
    const std::string part = in.ConsumeRandomLengthString(16);
    std::string v;
    for (int n = in.ConsumeIntegralInRange(1, 256); n > 0; --n) v += part;
    return v;
  };
  text += "ORIGIN " + value() + "\r\n";
  text += "BATCH " + value() + "\r\n";
  for (int n = in.ConsumeIntegralInRange(0, 300); n > 0 && in.remaining_bytes() > 0; --n)
    text += "PASSED " + value() + "\r\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The bytes as they came, or a trail built from them.
  const std::string text = in.ConsumeBool() ? Composed(in) : in.ConsumeRemainingBytesAsString();
  if (text.size() > kMaxSeenByBytes) return 0;  // refused on arrival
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
  trail.origin =
      received.batch.empty() ? AddressKey(JoinAddress(received.sender)) : received.origin;
  trail.passed = received.batch.empty() ? std::vector<std::string>{trail.origin} : received.passed;
  trail.passed.push_back(OwnAddress(self));
  const std::string forward = SeenByText(self, trail);
  FUZZ_CHECK(forward.size() <= kMaxSeenByBytes,
             std::to_string(forward.size()) + " bytes forwarded from " +
                 std::to_string(text.size()) + " received:\n" + Visible(text) + "\nforwarded:\n" +
                 Visible(forward));
  const BatchTrail back = ParseSeenBy(forward);
  FUZZ_CHECK(JoinAddress(back.sender) == JoinAddress(NodeEntry{"21", "4", "180", "0"}),
             Visible(forward));
  FUZZ_CHECK(back.batch == trail.batch, Visible(forward));
  FUZZ_CHECK(!back.passed.empty() && back.passed.back() == OwnAddress(self), Visible(forward));
  return 0;
}
