#include <string>

#include "kit/output/draw_box.h"
#include "kit/output/show_text.h"
#include "testsupport/kit_test_fixture.h"

namespace {

class DrawBoxTest : public KitTest {};

std::string Cp(unsigned char c, int n = 1) { return std::string(static_cast<size_t>(n), static_cast<char>(c)); }

void Box(std::string_view title, int shadowBg, int fillFg = 0, int fillBg = 0) {
  DrawBox(9, 10, 19, 70, 1, 13, 0, fillFg, fillBg, '.', shadowBg, title, 8, 3);
}

TEST_F(DrawBoxTest, TitleTooLongIsDropped) {
  Box(std::string(60, 'T'), 8);
  EXPECT_EQ(RowText(9, 10, 70), Cp(218) + Cp(196, 59) + Cp(191));
  EXPECT_EQ(RowText(19, 10, 70), Cp(192) + Cp(196, 59) + Cp(217));
  for (int row = 10; row <= 18; ++row) {
    EXPECT_EQ(RowText(row, 10, 10), Cp(179)) << row;
    EXPECT_EQ(RowText(row, 70, 70), Cp(179)) << row;
    EXPECT_EQ(RowText(row, 11, 69), std::string(59, ' ')) << row;  // not filled
  }
  EXPECT_EQ(AttrAt(9, 10), 0x0D);
}

TEST_F(DrawBoxTest, SevenCharacterTitleMakesA61WideTopLine) {
  Box("SIGHTED", 8);
  EXPECT_EQ(RowText(9, 10, 70),
            Cp(218) + Cp(196, 24) + Cp(180) + " SIGHTED " + Cp(195) + Cp(196, 24) + Cp(191));
  EXPECT_EQ(RowText(9, 9, 9), " ");
  EXPECT_EQ(RowText(9, 71, 71), " ");
  EXPECT_EQ(AttrAt(9, 35), 0x0D);
  EXPECT_EQ(AttrAt(9, 36), 0x38);  // title colours 8 on 3
  EXPECT_EQ(AttrAt(9, 44), 0x38);
  EXPECT_EQ(AttrAt(9, 45), 0x0D);
  // An odd remainder puts the extra line on the right: W 59, title 6 + 2.
  Box("SIGHTS", 8);
  EXPECT_EQ(RowText(9, 10, 70),
            Cp(218) + Cp(196, 24) + Cp(180) + " SIGHTS " + Cp(195) + Cp(196, 25) + Cp(191));
}

TEST_F(DrawBoxTest, StylesAndFill) {
  // Every frame character of every style: corners, lines and the two tees
  // that hold a title.
  struct Case {
    int style;
    unsigned char topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal, titleLeft, titleRight;
  } cases[] = {
      {1, 218, 191, 192, 217, 179, 196, 180, 195},
      {2, 201, 187, 200, 188, 186, 205, 181, 198},
      {3, 214, 183, 211, 189, 186, 196, 180, 195},
      {4, 213, 184, 212, 190, 179, 205, 181, 198},
      {7, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
  };
  for (const auto& c : cases) {
    // Five inside: a one-letter title fits with a tee on either side.
    DrawBox(2, 2, 5, 8, c.style, 7, 0, 1, 0, '.', 8, "T", 0, 0);
    EXPECT_EQ(RowText(2, 2, 8), Cp(c.topLeft) + Cp(c.titleLeft) + " T " + Cp(c.titleRight) + Cp(c.topRight))
        << c.style;
    for (int row = 3; row <= 4; ++row)
      EXPECT_EQ(RowText(row, 2, 8), Cp(c.vertical) + "....." + Cp(c.vertical)) << c.style << " row " << row;
    EXPECT_EQ(RowText(5, 2, 8), Cp(c.bottomLeft) + Cp(c.horizontal, 5) + Cp(c.bottomRight)) << c.style;
    DrawBox(2, 2, 5, 8, c.style, 7, 0, 1, 0, '.', 8, "", 0, 0);
    EXPECT_EQ(RowText(2, 2, 8), Cp(c.topLeft) + Cp(c.horizontal, 5) + Cp(c.topRight)) << c.style;
    EXPECT_EQ(AttrAt(3, 3), 0x01);
  }
  EXPECT_EQ(Screen().TextAttribute(), 0x01);  // filled: the fill colours stay set
}

TEST_F(DrawBoxTest, ShadowDarkensTheCellsBehind) {
  // Light cyan text right of the box on row 12; light grey on row 13.
  ShowText("XY", 11, 0, 0, 0, 12, 71, 0, 0, 0, 0);
  ShowText("PQ", 7, 0, 0, 0, 13, 71, 0, 0, 0, 0);
  ShowText("MN", 7, 0, 0, 0, 14, 71, 0, 0, 0, 0);
  ShowText("N", 14, 0, 0, 0, 14, 72, 0, 0, 0, 0);
  Sent();
  Box("", 0);
  EXPECT_EQ(RowText(12, 71, 72), "XY");
  EXPECT_EQ(AttrAt(12, 71), 0x03);
  EXPECT_EQ(AttrAt(13, 71), 0x08);  // not a light colour: dark grey
  // The segment takes the colour of its last cell.
  EXPECT_EQ(AttrAt(14, 71), 0x06);
  EXPECT_EQ(AttrAt(14, 72), 0x06);
  // The row below, from left + 2 to right + 2.
  EXPECT_EQ(AttrAt(20, 11), 0x07);
  EXPECT_EQ(AttrAt(20, 12), 0x08);
  EXPECT_EQ(AttrAt(20, 72), 0x08);
  EXPECT_EQ(AttrAt(20, 73), 0x07);
  // The caller gets the same characters, darkened.
  EXPECT_NE(Sent().find(E("[12;71f") + E("[0;36;40mXY") + E("[0m")), std::string::npos);
}

TEST_F(DrawBoxTest, NoShadowForBackground8OrNegative) {
  for (int shadowBg : {8, 9, -1}) {
    Screen().Reset();
    Box("", shadowBg);
    EXPECT_EQ(AttrAt(12, 71), 0x07) << shadowBg;
    EXPECT_EQ(AttrAt(20, 12), 0x07) << shadowBg;
  }
  Screen().Reset();
  Box("", 4);
  EXPECT_EQ(AttrAt(20, 12), 0x48);
}

TEST_F(DrawBoxTest, ShadowStaysOffTheScreenEdgesAndTheStatusRows) {
  DrawStatusLine();
  const std::string status24 = RowText(24);
  DrawBox(15, 60, 23, 80, 1, 7, 0, 0, 0, ' ', 0, "", 0, 0);
  EXPECT_EQ(RowText(23, 60, 60), Cp(192));
  EXPECT_EQ(RowText(23, 61, 79), Cp(196, 19));
  EXPECT_EQ(RowText(24), status24);
  EXPECT_EQ(AttrAt(24, 62), 0x70);
}

}  // namespace
