// The caller's character set at the edge of the line: UTF-8 out, UTF-8 in.
// Invariant: the encoder's output is valid UTF-8 however the text is split;
// the decoder gives no control byte the caller did not send itself; and a
// glyph the encoder sent (128-255, printable ASCII) decodes to itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/fuzz_support.h"
#include "kit/output/caller_charset.h"
#include "kit/screen/cp437.h"

namespace {

// The length of the valid UTF-8 prefix of `s` (no overlong forms, no
// surrogates, nothing past U+10FFFF).
std::size_t ValidUtf8Prefix(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07;
    else return i;
    for (int k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return i;
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return i;
    i += n + 1;
  }
  return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t cut = in.ConsumeIntegral<uint16_t>();
  const std::string typed = in.ConsumeRandomLengthString(1024);
  const std::string shown = in.ConsumeRemainingBytesAsString();

  Utf8Encoder encoder;
  std::string out;
  const std::size_t at = shown.empty() ? 0 : cut % (shown.size() + 1);
  encoder.Encode(std::string_view(shown).substr(0, at), out);
  encoder.Encode(std::string_view(shown).substr(at), out);
  FUZZ_CHECK(ValidUtf8Prefix(out) == out.size(),
             "from " + Visible(shown) + "\nout " + Visible(out));
  const std::string whole = Cp437ToUtf8(shown);
  FUZZ_CHECK(ValidUtf8Prefix(whole) == whole.size(), Visible(shown));

  Utf8Decoder decoder;
  for (unsigned char b : typed) {
    const int c = decoder.Take(b);
    FUZZ_CHECK(c >= -1 && c <= 255, std::to_string(c));
    if (c >= 0 && (c < 0x20 || c == 0x7f))
      FUZZ_CHECK(c == b, "control " + std::to_string(c) + " from byte " + std::to_string(b));
  }

  for (unsigned char b : shown) {
    if (b < 0x20 || b == 0x7f || b == 0x1b) continue;
    Utf8Encoder e;
    std::string glyph;
    e.Encode(std::string_view(reinterpret_cast<const char*>(&b), 1), glyph);
    Utf8Decoder d;
    int got = -1;
    for (unsigned char g : glyph) got = d.Take(g);
    FUZZ_CHECK(got == b, "glyph " + std::to_string(b) + " came back as " + std::to_string(got));
    FUZZ_CHECK(UnicodeToCp437(Cp437ToUnicode(b)) == b, std::to_string(b));
  }
  return 0;
}
