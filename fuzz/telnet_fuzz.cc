// What a telnet client sends the door, and what the door sends it.
// Invariant: the filter gives back every byte the door's Escape sent (a CR
// followed by LF or NUL as one CR, as telnet sends an end of line); for any
// input it gives bytes or nothing, a window size within 16 bits, and each
// refusal at most once per option.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/fuzz_support.h"
#include "kit/line/telnet_filter.h"

namespace {

std::string Filtered(TelnetFilter& f, std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    const int c = f.Take(b);
    FUZZ_CHECK(c >= -1 && c <= 255, std::to_string(c));
    if (c >= 0) out += static_cast<char>(c);
  }
  return out;
}

std::string TelnetLineEnds(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    if (bytes[i] == '\r' && i + 1 < bytes.size() && (bytes[i + 1] == '\n' || bytes[i + 1] == '\0'))
      ++i;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string sent = in.ConsumeRandomLengthString(4096);
  const std::string raw = in.ConsumeRemainingBytesAsString();

  TelnetFilter round;
  const std::string back = Filtered(round, TelnetFilter::Escape(sent));
  FUZZ_CHECK(back == TelnetLineEnds(sent), "sent " + Visible(sent) + "\ngot " + Visible(back));
  FUZZ_CHECK(round.TakeReplies().empty(), "replies to plain data");

  TelnetFilter any;
  Filtered(any, raw);
  const std::string replies = any.TakeReplies();
  FUZZ_CHECK(replies.size() <= 2 * 256 * 3, std::to_string(replies.size()) + " bytes of replies");
  FUZZ_CHECK(any.Columns() >= 0 && any.Columns() <= 65535 && any.Rows() >= 0 && any.Rows() <= 65535,
             std::to_string(any.Columns()) + "x" + std::to_string(any.Rows()));
  FUZZ_CHECK(any.TerminalType().size() <= raw.size(), "terminal type longer than the input");
  return 0;
}
