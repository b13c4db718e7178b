// The colour markup of the sysop's screen texts and of the texts the door
// shows (a caller's sighting among them).
// Invariant: the coloured text without its colour sequences is the plain
// text, never longer than the text given; with the markup off the plain
// text is the text given.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/fuzz_support.h"
#include "kit/output/colour_markup.h"

namespace {

// The text without its ESC [ ... m sequences.
std::string WithoutColours(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
      if (j < s.size() && s[j] == 'm') {
        i = j;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int fg = in.ConsumeIntegralInRange(0, 15);
  const int bg = in.ConsumeIntegralInRange(0, 7);
  const bool blink = in.ConsumeBool();
  const bool markup = in.ConsumeBool();
  const std::string text = in.ConsumeRemainingBytesAsString();
  const MarkedText r = RenderMarkup(text, fg, bg, blink, markup);
  FUZZ_CHECK(r.plain.size() <= text.size(), Visible(text));
  // A text that brings escapes of its own is past this check.
  if (text.find('\x1b') != std::string::npos) return 0;
  FUZZ_CHECK(WithoutColours(r.coloured) == r.plain,
             Visible(text) + "\ncoloured: " + Visible(r.coloured) + "\nplain: " + Visible(r.plain));
  if (!markup) FUZZ_CHECK(r.plain == text, Visible(text) + " -> " + Visible(r.plain));
  return 0;
}
