#include "door/listing_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

SightingRecord Sample(const std::string& comments) {
  SightingRecord r;
  r.Set(Field::Shape, "SAUCER");
  r.Set(Field::DateSighted, "01/20/92");
  r.Set(Field::CityCounty, "MOBILE");
  r.Set(Field::State, "AL");
  r.Set(Field::Time, "2:03AM");
  r.Set(Field::Hynek, "CE3");
  r.Set(Field::Witnesses, "2");
  r.Set(Field::Sound, "HUMMING");
  r.Set(Field::Duration, "10 MINUTES");
  r.Set(Field::Comments, comments);
  return r;
}

std::string Framed(const std::string& text) {
  std::string line = text;
  line.resize(78, ' ');
  return line + "\xB3";
}

}  // namespace

TEST(ListingBlock, TheWholeBlockByteForByte) {
  std::string out;
  AppendListingBlock(out, Sample("SEEN FROM THE PORCH"));
  const std::vector<std::string> expected = {
      "       ________________",
      "      /                \\",
      " \xDA\xC4\xC4\xC4/ Sightings List   \\" + std::string(53, '\xC4') + "\xBF",
      Framed(" \xB3     _______________"),
      Framed(" \xB3"),
      Framed(" \xB3 UFO Shape: SAUCER"),
      Framed(" \xB3 Date Sighted: 01/20/92"),
      Framed(" \xB3 City/County : MOBILE"),
      Framed(" \xB3 State : AL"),
      Framed(" \xB3 Time : 2:03AM"),
      Framed(" \xB3 Hynek Classification : CE3"),
      Framed(" \xB3 Witnesses : 2"),
      Framed(" \xB3 Sound : HUMMING"),
      Framed(" \xB3 Duration : 10 MINUTES"),
      Framed(" \xB3 Comments : "),
      Framed(" \xB3 SEEN FROM THE PORCH"),
      " \xC0" + std::string(76, '\xC4') + "\xD9",
  };
  EXPECT_EQ(Lines(out), expected);
  for (std::size_t i = 2; i < expected.size(); ++i) EXPECT_EQ(expected[i].size(), 79u) << i;
  EXPECT_EQ(expected[1].size(), 24u);
  // The state line: label, the two letters, 65 blanks and the frame.
  EXPECT_EQ(expected[8], " \xB3 State : AL" + std::string(65, ' ') + "\xB3");
}

TEST(ListingBlock, CommentsUpToSeventyFiveFitTheFrame) {
  struct Case {
    std::size_t length;
    std::size_t lines;
  };
  for (const Case c : {Case{74, 17}, Case{75, 17}, Case{76, 18}, Case{77, 18}}) {
    const std::string comment(c.length, 'X');
    std::string out;
    AppendListingBlock(out, Sample(comment));
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), c.lines) << c.length;
    if (c.lines == 17) {
      EXPECT_EQ(lines[15], Framed(" \xB3 " + comment));
      EXPECT_EQ(lines[15][78], '\xB3');
    } else {
      EXPECT_EQ(lines[15], " \xB3 " + comment);
      EXPECT_EQ(lines[16], std::string(78, ' ') + "\xB3");
    }
  }
}

TEST(ListingBlock, ControlBytesAndZeroFillAreBlank) {
  SightingRecord r = Sample("RED\x1b[2J LIGHT");
  r.bytes[206] = '\0';  // a record read from a trailing fragment ends in zeros
  r.bytes[205] = '\0';
  std::string out;
  AppendListingBlock(out, r);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\0'), std::string::npos);
  EXPECT_EQ(Lines(out)[15], Framed(" \xB3 RED [2J LIGHT"));
}
