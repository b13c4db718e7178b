/*
 * Checks the listing line's columns and its handling of control bytes, on records built in memory.
 */
#include "door/quickscan_line.h"

#include <gtest/gtest.h>

TEST(QuickScanLine, StateDateClassAndShapeAtTheirColumns) {
  SightingRecord r;
  r.Set(Field::State, "AL");
  r.Set(Field::DateSighted, "01/20/92");
  r.Set(Field::Hynek, "CE3");
  r.Set(Field::Shape, "SAUCER");
  r.Set(Field::Comments, "NOT SHOWN");
  // Each field is written with its padding: AL fills 10 characters with 8 blanks, CE3 fills 5 with
  // 2.
  const std::string expected = std::string(4, ' ') + "AL" + std::string(8, ' ') + std::string(3, ' ') +
                               "01/20/92" + std::string(2, ' ') + std::string(6, ' ') + "CE3" +
                               std::string(2, ' ') + std::string(8, ' ') + "SAUCER" +
                               std::string(19, ' ');
  EXPECT_EQ(QuickScanLine(r), expected);
  EXPECT_EQ(expected.size(), 71u);
}

TEST(QuickScanLine, ControlBytesShowAsBlanks) {
  SightingRecord r;
  r.Set(Field::Shape, "DISC\x1b[31m\x07");
  r.Set(Field::State, "\x0cMN");
  const std::string line = QuickScanLine(r);
  EXPECT_EQ(line.size(), 71u);
  for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 32);
  // The escape byte becomes one blank and the printable rest stays, so the columns after it do not
  // move.
  EXPECT_NE(line.find("DISC [31m "), std::string::npos);
  // State begins at column 4, after the four leading blanks; its form feed shows as the first
  // blank.
  EXPECT_EQ(line.substr(4, 3), " MN");
}
