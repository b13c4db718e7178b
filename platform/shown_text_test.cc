#include "platform/shown_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownTextTest, ControlsAndBrokenUtf8AreEscaped) {
  const struct {
    std::string in;
    std::string shown;
  } cases[] = {
      {"12253742.UFO", "12253742.UFO"},
      {"C:\\DOOR\\12253742.UFO", "C:\\DOOR\\12253742.UFO"},
      {"\x1b]0;owned\x07.UFO", "\\x1b]0;owned\\x07.UFO"},
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
      {"a\r\nb\tc\x7f", "a\\x0d\\x0ab\\x09c\\x7f"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x9b" "2J", "\\x9b2J"},                       // a lone C1 CSI byte
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},              // CSI as UTF-8
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // real UTF-8 stays
      {"\xe2\x82", "\\xe2\\x82"},                     // cut short
      {"\xc0\xaf", "\\xc0\\xaf"},                     // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},            // a surrogate
      {"back\\x1b", "back\\\\x1b"},                   // not mistaken for an escape
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.in), c.shown) << c.in;
}

}  // namespace
