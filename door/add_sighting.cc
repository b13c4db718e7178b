#include "door/add_sighting.h"

#include <array>
#include <string>
#include <string_view>

#include "door/current_record.h"
#include "door/print_text.h"
#include "door/screen_helpers.h"
#include "door/show_record.h"
#include "kit/input/input.h"
#include "kit/input/press_enter.h"
#include "kit/output/clear_screen.h"
#include "kit/output/new_lines.h"
#include "kit/output/report_error.h"
#include "kit/output/show_text.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"
#include "platform/error.h"
#include "records/record_file.h"

namespace {

struct Question {
  std::string_view prompt;
  int maximum;
  Field field;
};

const std::array<Question, 10> kQuestions = {{
    {" Enter Shape of UFO @[@For Example- ^Obol, Saucer, Light, etc.^@]@ Max 25 Letters :", 25,
     Field::Shape},
    {" Date UFO Sighted @[@ In the form of- MM/DD/YY ^(Example: 01/20/92)^ @]@ :", 10,
     Field::DateSighted},
    {" Enter City or County of Sighting- ^Max 25 Letters^ :", 25, Field::CityCounty},
    {" State or Area of Sighting- For Example ^AL^ :", 10, Field::State},
    {" Enter Time of Sighting- For Example ^2:03AM^ : ", 10, Field::Time},
    {" Enter Hynek Classification- @[@For Example ^CE3^@]@ Max 5 Letters : ", 5, Field::Hynek},
    {" Number of Witnesses- Max 15 Letters : ", 15, Field::Witnesses},
    {" Sound- @[@^For Example None, Buzzing, Jet Noise, etc.^@]@ Max 15 Letters :", 15,
     Field::Sound},
    {" Duration of Sighting in Seconds, Minutes or Hours- Max 15 Letters :", 15, Field::Duration},
    {" Comments: Maximum ^77^ Letters :", 77, Field::Comments},
}};

// An answer ends only with ENTER: one that fills its field must not take
// the caller's habitual ENTER into the next question. Keys past the width
// ring the bell.
void AskFieldAnswer(int maximum) { GetInput(maximum, 180, 14, 1, 0, " ", 0, 0, 0, 0, 1); }

}  // namespace

void AddSighting() {
  ClearScreen(0);
  NewLines(1);
  PrintText(13, "        You will now be able to add YOUR UFO Sighting(s) to the database");
  PrintText(13, " for others to enjoy or study.  You may choose NOT to save your sighting");
  PrintText(13, " after Entering the Information.");
  PrintText(8, std::string(76, '-'));
  NewLines(3);

  for (std::size_t i = 0; i < kQuestions.size(); ++i) {
    if (i == 3) {
      ClearScreen(0);
      NewLines(1);
    } else if (i > 0) {
      NewLines(1);
    }
    PrintText(3, kQuestions[i].prompt);
    AskFieldAnswer(kQuestions[i].maximum);
    CurrentRecord.Set(kQuestions[i].field, UpperAscii(InputText));
  }

  ShowRecord();
  ShowText(" @[@^S^@]@ave or @[@^A^@]@bort : ", 3, 0, 0, 0, 19, 2, 0, 0, 0, 1);
  AskAnswer(77);
  // Only the single letter A drops it; anything else saves, a time-out too.
  if (UpperAscii(InputText) == "A") return;

  ClearScreen(0);
  PrintText(12, " Saving...........");
  try {
    SaveNewSighting(CurrentRecord);
  } catch (const DoorError& e) {
    // Saved in neither file; the caller must know, and the call goes on.
    // Why is the sysop's to read, in the run log, not the caller's.
    LogDoorFailure(e.number(), e.file().empty() ? "UFO.DAT" : e.file());
    NewLines(1);
    PrintText(12, " Your sighting could NOT be saved.");
    PrintText(12, " Please tell the sysop.");
    PressEnter();
  }
}
