/*
 * Runs Trim over a table of end and blank-set choices, including empty and all-blank texts, then
 * checks the three wrappers with one text each.
 */
#include "platform/text_trim.h"

#include <gtest/gtest.h>

TEST(TextTrim, EndsAndBlanks) {
  struct Case {
    std::string_view text;
    TrimEnds ends;
    std::string_view blanks;
    std::string_view expected;
  };
  const Case cases[] = {
      {"  two words  ", TrimEnds::kBoth, " ", "two words"},
      {"  two words  ", TrimEnds::kRight, " ", "  two words"},
      {"\t name \t", TrimEnds::kBoth, " ", "\t name \t"},  // tabs are text here
      {"\t name \t", TrimEnds::kBoth, " \t", "name"},
      {"", TrimEnds::kBoth, " ", ""},
      {"     ", TrimEnds::kBoth, " ", ""},
      {"     ", TrimEnds::kRight, " ", ""},
      {"x", TrimEnds::kBoth, " ", "x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Trim(c.text, c.ends, c.blanks), c.expected) << "[" << c.text << "]";
  EXPECT_EQ(Trimmed(" \tDOOR.CFG\t "), "DOOR.CFG");
  // The inner tab stays, and so would an outer one, because TrimBlanks strips spaces alone.
  EXPECT_EQ(TrimBlanks(" A\tB "), "A\tB");
  EXPECT_EQ(TrimRight("SHAPE    "), "SHAPE");
}
