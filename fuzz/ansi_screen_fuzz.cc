// Bytes written to the local screen: display files, a BBS's own screens,
// whatever a caller types into a text that is echoed.
// Invariant: the parser hands on at most its bounded parameters, each -1 or
// within its cap; the cursor stays inside the text window; and the screen
// comes out the same however the bytes are split between writes.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/fuzz_support.h"
#include "kit/screen/ansi_parser.h"
#include "kit/screen/local_screen.h"

namespace {

class CheckingSink : public AnsiSink {
 public:
  void Print(uint8_t) override {}
  void Control(uint8_t ch) override { FUZZ_CHECK(IsConsoleControl(ch), std::to_string(ch)); }
  void Sequence(char, const int* params, int count, char marker) override {
    FUZZ_CHECK(count >= 0 && count <= AnsiParser::kMaxParams, std::to_string(count));
    for (int i = 0; i < count; ++i)
      FUZZ_CHECK(params[i] >= -1 && params[i] <= AnsiParser::kMaxParamValue,
                 std::to_string(params[i]));
    FUZZ_CHECK(marker == 0 || marker == '?' || marker == '=' || marker == '>' || marker == '<',
               std::to_string(marker));
  }
};

void CheckCursor(const LocalScreen& s, const std::string& bytes) {
  FUZZ_CHECK(s.CursorRow() >= 1 && s.CursorRow() <= kWindowRows && s.CursorColumn() >= 1 &&
                 s.CursorColumn() <= kScreenColumns,
             std::to_string(s.CursorRow()) + "," + std::to_string(s.CursorColumn()) + " after " +
                 Visible(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t cut = in.ConsumeIntegral<uint16_t>();
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  AnsiParser parser;
  CheckingSink sink;
  for (unsigned char b : bytes) parser.Feed(b, sink);

  static LocalScreen whole, split;
  whole.Reset();
  split.Reset();
  whole.Write(bytes);
  CheckCursor(whole, bytes);
  const std::size_t at = bytes.empty() ? 0 : cut % (bytes.size() + 1);
  split.Write(std::string_view(bytes).substr(0, at));
  CheckCursor(split, bytes);
  split.Write(std::string_view(bytes).substr(at));
  FUZZ_CHECK(whole.Cells() == split.Cells() && whole.CursorRow() == split.CursorRow() &&
                 whole.CursorColumn() == split.CursorColumn(),
             "split at " + std::to_string(at) + ": " + Visible(bytes));
  return 0;
}
