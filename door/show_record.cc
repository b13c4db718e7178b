#include "door/show_record.h"

#include <array>
#include <string>
#include <string_view>

#include "door/current_record.h"
#include "door/record_text.h"
#include "dropfiles/caller_record.h"
#include "kit/output/clear_screen.h"
#include "kit/output/draw_box.h"
#include "kit/output/show_text.h"

namespace {

struct RecordRow {
  int row;
  std::string_view label;
  bool has_field;
  Field field;
};

const std::array<RecordRow, 11> kRecordRows = {{
    {5, "@UFO Shape :@ ", true, Field::Shape},
    {6, "@Date Sighted :@ ", true, Field::DateSighted},
    {7, "@City/County :@ ", true, Field::CityCounty},
    {8, "@State :@ ", true, Field::State},
    {9, "@Time :@ ", true, Field::Time},
    {10, "@Hynek Classification :@ ", true, Field::Hynek},
    {11, "@Witnesses :@ ", true, Field::Witnesses},
    {12, "@Sound :@ ", true, Field::Sound},
    {13, "@Duration :@ ", true, Field::Duration},
    {14, "@Comments :@ ", false, Field::Comments},
    {15, "", true, Field::Comments},
}};

}  // namespace

void ShowRecord() {
  ClearScreen(0);
  // A plain caller is never positioned: no box, and each row of the box's
  // contents is a line of its own.
  const bool plain = Caller.AnsiGraphics == 0;
  if (!plain) DrawBox(3, 1, 17, 79, 1, 13, 0, 1, 0, ' ', 5, "UFO DATA", 8, 3);
  for (const RecordRow& r : kRecordRows) {
    std::string text(r.label);
    // The field goes through the markup like its label; only control bytes
    // are taken out.
    if (r.has_field) text += DisplayField(CurrentRecord, r.field);
    if (plain) ShowText(text, 12, 0, 0, 0, 0, 0, 1, 0, 0, 1);
    else ShowText(text, 12, 0, 0, 0, r.row, 2, 0, 0, 0, 1);
  }
}
