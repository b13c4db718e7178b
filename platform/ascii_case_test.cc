/*
 * Pins the case folding to the 26 ASCII letters, first by a table and then under a different
 * locale.
 */
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <clocale>

// The characters @ [ ` { sit directly beside A, Z, a and z, so a range that is one too wide fails
// here.
TEST(AsciiCase, OnlyAsciiLettersChange) {
  struct Case {
    std::string in, upper, lower;
  } cases[] = {
      {"gr rip", "GR RIP", "gr rip"},
      {"MiXeD 123 @[`{", "MIXED 123 @[`{", "mixed 123 @[`{"},
      {"\x84\x8e\xe1\xff", "\x84\x8e\xe1\xff", "\x84\x8e\xe1\xff"},  // CP437 letters stay
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpperAscii(c.in), c.upper) << c.in;
    EXPECT_EQ(LowerAscii(c.in), c.lower) << c.in;
  }
}

TEST(AsciiCase, BlindToTheLocale) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  const std::string saved = old ? old : "C";
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr && std::setlocale(LC_CTYPE, "en_US.ISO-8859-1") == nullptr)
    GTEST_SKIP() << "no other locale";
  // In Latin-1 these two bytes are the lower and upper case of one letter, which a locale-aware
  // toupper could change.
  EXPECT_EQ(UpperAsciiChar('\xe4'), '\xe4');
  EXPECT_EQ(LowerAsciiChar('\xc4'), '\xc4');
  std::setlocale(LC_CTYPE, saved.c_str());
}
