#include "door/show_record.h"

#include <gtest/gtest.h>

#include "door/current_record.h"
#include "testsupport/kit_test_fixture.h"

namespace {

class ShowRecordTest : public KitTest {};

constexpr uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(bg * 16 + fg); }

}  // namespace

TEST_F(ShowRecordTest, TheFramedRecordInItsColours) {
  CurrentRecord = SightingRecord();
  CurrentRecord.Set(Field::Shape, "SAUCER");
  CurrentRecord.Set(Field::State, "AL");
  CurrentRecord.Set(Field::Comments, "SEEN FROM THE PORCH");
  ShowRecord();

  // Frame: single lines from (3, 1) to (17, 79) in light magenta, the title
  // in dark grey on cyan.
  EXPECT_EQ(Screen().GetCell(3, 1).ch, 218);
  EXPECT_EQ(Screen().GetCell(3, 79).ch, 191);
  EXPECT_EQ(Screen().GetCell(17, 1).ch, 192);
  EXPECT_EQ(Screen().GetCell(17, 79).ch, 217);
  EXPECT_EQ(AttrAt(3, 1), Attr(13, 0));
  const std::string top = RowText(3);
  const std::size_t title = top.find("UFO DATA");
  ASSERT_NE(title, std::string::npos) << top;
  EXPECT_EQ(AttrAt(3, static_cast<int>(title) + 1), Attr(8, 3));

  // Labels light cyan, fields light red, from column 2, at full width.
  EXPECT_EQ(RowText(5, 2, 40), "UFO Shape : SAUCER" + std::string(21, ' '));
  EXPECT_EQ(AttrAt(5, 2), Attr(11, 0));
  EXPECT_EQ(AttrAt(5, 14), Attr(12, 0));
  EXPECT_EQ(RowText(8, 2, 11), "State : AL");
  EXPECT_EQ(RowText(14, 2, 11), "Comments :");
  EXPECT_EQ(RowText(15, 2, 20), "SEEN FROM THE PORCH");
  EXPECT_EQ(AttrAt(15, 2), Attr(12, 0));
  // The cursor stays after the comments, at their full width.
  EXPECT_EQ(Output.CurrentRow, 15);
  EXPECT_EQ(Output.CurrentColumn, 2 + 77);
}

TEST_F(ShowRecordTest, ControlBytesAreBlankButMarkupApplies) {
  CurrentRecord = SightingRecord();
  CurrentRecord.Set(Field::Shape, "DISC\x1b[2J\x07");
  CurrentRecord.Set(Field::Comments, "A @CYAN@ ONE");
  ShowRecord();
  const std::string sent = Sent();
  EXPECT_EQ(sent.find("\x1b[2J\x07"), std::string::npos);
  EXPECT_EQ(sent.find('\x07'), std::string::npos);
  EXPECT_EQ(RowText(5, 2, 22), "UFO Shape : DISC [2J ");
  EXPECT_EQ(RowText(15, 2, 11), "A CYAN ONE");
  EXPECT_EQ(AttrAt(15, 2), Attr(12, 0));
  EXPECT_EQ(AttrAt(15, 4), Attr(11, 0));  // the caller's @ pair is light cyan
}
