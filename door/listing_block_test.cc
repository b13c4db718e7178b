/*
 * Checks the bytes AppendListingBlock appends for a record, from two sides. The first three tests
 * build a record with Sample, cut the output into lines with Lines and compare these with literal
 * text, padded by Framed where a line carries the right-hand frame. The last test sets raw record
 * bytes and compares the output with PlainBlock, a slow second implementation. Framed serves both
 * sides, so a wrong column there would shift the literal lines and the model together; the 79-byte
 * checks in the first test pin it independently.
 */
#include "door/listing_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drops the CR LF pairs, so comparisons see only the text between them. An unterminated tail is
// reported and left out of the result.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    // EXPECT_NE does not stop the function. Without this break, npos + 2 would wrap to 1 and the
    // loop would start over near the front without end.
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

// Takes at most 78 bytes: resize would silently cut a longer text. The frame byte then lands at
// index 78, making 79 in total.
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
  // Starts at 2 because the two lines of the tab above the card have no right-hand frame and are
  // shorter.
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
  // The frame line starts with three bytes (blank, bar, blank), so 78 - 3 = 75 characters still
  // fit. With 76 the line is 79 bytes long and the frame moves to a line of its own.
  for (const Case c : {Case{74, 17}, Case{75, 17}, Case{76, 18}, Case{77, 18}}) {
    const std::string comment(c.length, 'X');
    std::string out;
    AppendListingBlock(out, Sample(comment));
    const std::vector<std::string> lines = Lines(out);
    // Must be an ASSERT, since the indexing below relies on the line count.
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
  // Set directly in the bytes after Sample has filled the fields, at the tail of the comment.
  r.bytes[206] = '\0';  // a record read from a trailing fragment ends in zeros
  r.bytes[205] = '\0';
  std::string out;
  AppendListingBlock(out, r);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\0'), std::string::npos);
  EXPECT_EQ(Lines(out)[15], Framed(" \xB3 RED [2J LIGHT"));
}

namespace {

// The block as the listing's description gives it, line by line: the field's
// text with control bytes blank and trailing blanks gone, padded to column 78,
// the frame in 79; a line already past 78 ends there, the frame on its own.
std::string PlainBlock(const SightingRecord& r) {
  // Blanking comes before trimming, so control bytes at the end vanish too: "A\x01" becomes "A "
  // and then "A". The unsigned cast keeps bytes above 127 from counting as negative and being
  // blanked.
  auto shown = [&](Field f) {
    std::string text(r.Get(f));
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  auto field_line = [](std::string line) {
    std::string out;
    // A 76-character comment gives 79 bytes: it goes out unpadded, and the emptied line then
    // yields 78 blanks and the frame.
    if (line.size() > 78) {
      out = line + "\r\n";
      line.clear();
    }
    return out + Framed(line) + "\r\n";
  };
  std::string out = "       ________________\r\n      /                \\\r\n";
  out += " \xDA\xC4\xC4\xC4/ Sightings List   \\" + std::string(53, '\xC4') + "\xBF\r\n";
  out += field_line(" \xB3     _______________") + field_line(" \xB3");
  out += field_line(" \xB3 UFO Shape: " + shown(Field::Shape));
  out += field_line(" \xB3 Date Sighted: " + shown(Field::DateSighted));
  out += field_line(" \xB3 City/County : " + shown(Field::CityCounty));
  out += field_line(" \xB3 State : " + shown(Field::State));
  out += field_line(" \xB3 Time : " + shown(Field::Time));
  out += field_line(" \xB3 Hynek Classification : " + shown(Field::Hynek));
  out += field_line(" \xB3 Witnesses : " + shown(Field::Witnesses));
  out += field_line(" \xB3 Sound : " + shown(Field::Sound));
  out += field_line(" \xB3 Duration : " + shown(Field::Duration));
  out += field_line(" \xB3 Comments : ");
  out += field_line(" \xB3 " + shown(Field::Comments));
  return out + " \xC0" + std::string(76, '\xC4') + "\xD9\r\n";
}

}  // namespace

// The block is the plain line-by-line one for every kind of field: blank,
// full width, inner and trailing control bytes, zero fill, bytes above 127,
// comments around the frame's edge with blanks or controls behind them.
TEST(ListingBlock, TheSameBytesAsThePlainLineByLineBlock) {
  std::vector<SightingRecord> records;
  records.emplace_back();  // all blank
  SightingRecord full;
  for (std::size_t i = 0; i < kRecordSize; ++i) full.bytes[i] = static_cast<char>('A' + i % 26);
  records.push_back(full);
  SightingRecord zeros;
  zeros.bytes.fill('\0');
  records.push_back(zeros);
  SightingRecord controls;
  // Every third byte is a control byte; as 3 and 32 share no factor, the values 0 to 31 all occur
  // within 96 bytes.
  for (std::size_t i = 0; i < kRecordSize; ++i) controls.bytes[i] = static_cast<char>(i % 3 ? 'x' : i % 32);
  records.push_back(controls);
  SightingRecord high;
  for (std::size_t i = 0; i < kRecordSize; ++i) high.bytes[i] = static_cast<char>(128 + i % 128);
  records.push_back(high);
  for (std::size_t length : {0u, 1u, 74u, 75u, 76u, 77u}) {
    for (char behind : {' ', '\t', '\0'}) {
      SightingRecord r = Sample(std::string(length, 'C'));
      // Fills the rest of the 77-byte comment, which ends the record. Whatever the filler, the
      // trimmed length must decide whether the frame fits.
      for (std::size_t i = length; i < 77; ++i) r.bytes[kRecordSize - 77 + i] = behind;
      r.Set(Field::State, std::string("A\x01", 2));
      records.push_back(r);
    }
  }
  for (const SightingRecord& r : records) {
    // Text already in the string must survive, which shows that the block is appended.
    std::string out = "BEFORE";
    AppendListingBlock(out, r);
    EXPECT_TRUE(out == "BEFORE" + PlainBlock(r)) << std::string(r.bytes.begin(), r.bytes.end());
  }
}
