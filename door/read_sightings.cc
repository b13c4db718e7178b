/*
 * Runs the reading sub-menu and the three ways of reading behind it. A choice becomes a Direction,
 * which picks the title and prompt; the caller then names a first record, and the records are
 * shown either one after another or singly. Each record is read into the shared CurrentRecord
 * before ShowRecord, which takes no argument, is called. Every path except Quit comes back to the
 * sub-menu.
 */
#include "door/read_sightings.h"

#include <cstdint>
#include <string_view>

#include "door/current_record.h"
#include "door/number_text.h"
#include "door/print_text.h"
#include "door/screen_helpers.h"
#include "door/show_record.h"
#include "kit/input/input.h"
#include "kit/input/press_enter.h"
#include "kit/output/clear_screen.h"
#include "kit/output/kit_clock.h"
#include "kit/output/new_lines.h"
#include "kit/output/show_text.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"
#include "records/record_file.h"

namespace {

constexpr int kNoSuchRecordSeconds = 2;

// The values index kReadings, so the order here and the order of that table must stay the same.
enum class Direction { kReverse, kForward, kIndividual };

struct Reading {
  std::string_view title;
  std::string_view prompt;
};

const Reading kReadings[] = {
    {"Reading / Scanning UFO Sightings in Reverse Order",
     " Input Ad Number To Start Reading in ^REVERSE^ Order : "},
    {"Reading / Scanning UFO Sightings in Forward Order",
     " Input UFO Sighting Number To Start Reading in ^FORWARD^ Order : "},
    {"Reading / Scanning Individual UFO Sightings",
     " Input ^INDIVIDUAL^ UFO Sighting Number To Read : "},
};

// Asks for the first record; returns it, or 0 after " NO SUCH RECORD ".
// `count` receives the number of records, fixed for the whole reading.
int32_t ChooseFirstRecord(const Reading& reading, int32_t& count) {
  ClearScreen(0);
  ShowText(reading.title, 12, 1, 0, 0, 0, 0, 0, 1, 0, 1);
  // Counted before the prompt, so the range shown to the caller is the one the answer is checked
  // against.
  count = RecordCount(kDatabaseName);
  ShowText("UFO Sightings range from ^1^ to ^" + WholeNumberText(count) + "^", 3, 0, 0, 0, 12, 2, 0,
           0, 0, 1);
  NewLines(1);
  PromptText(11, reading.prompt);
  AskAnswer(10);
  const int32_t k = RecordNumberAnswer(InputText);
  // RecordNumberAnswer gives 0 for text without a number and for values beyond 32 bits, so those
  // are refused here too. With an empty database count is 0 and every number is refused.
  if (k < 1 || k > count) {
    PrintText(12, " NO SUCH RECORD ");
    // The sub-menu clears the screen next: the message must be readable first.
    WaitSeconds(kNoSuchRecordSeconds);
    return 0;
  }
  return k;
}

// Shows record k, then moves by step, +1 or -1, until the caller answers N or the next number
// leaves 1 to count. With 57 records, reading forward from 56 shows 56 and 57 and stops at 58;
// reading in reverse from 2 shows 2 and 1 and stops at 0. k must be in range on entry, because the
// first read comes before any check.
void ReadInOrder(int32_t k, int32_t count, int step) {
  for (;;) {
    ClearScreen(0);
    CurrentRecord = ReadRecord(kDatabaseName, k);
    ShowRecord();
    ShowText(" @Record #@ " + WholeNumberText(k), 12, 0, 0, 0, 19, 2, 0, 0, 0, 1);
    PromptText(11, " MORE : [^Y^/^N^] : ");
    AskAnswer(1);
    // Only N stops; any other answer, even an empty one, moves on to the next record.
    if (UpperAscii(InputText) == "N") break;
    k += step;
    if (k < 1 || k > count) break;
  }
  PrintText(12, "End Of UFO Sightings");
  PressEnter();
}

void ReadOne(int32_t k) {
  ClearScreen(0);
  CurrentRecord = ReadRecord(kDatabaseName, k);
  ShowRecord();
  NewLines(1);
  PressEnter();
}

void Read(Direction direction) {
  int32_t count = 0;
  const int32_t k = ChooseFirstRecord(kReadings[static_cast<int>(direction)], count);
  // Records are numbered from 1, so 0 is free to mean that none was chosen; the caller has already
  // seen the message.
  if (k == 0) return;
  switch (direction) {
    case Direction::kReverse: ReadInOrder(k, count, -1); break;
    case Direction::kForward: ReadInOrder(k, count, +1); break;
    case Direction::kIndividual: ReadOne(k); break;
  }
}

}  // namespace

void ReadSightings() {
  for (;;) {
    ClearScreen(0);
    PrintText(14, " Read / Scan UFO Sightings... ");
    NewLines(3);
    PrintText(11, "[^1^] Read UFO Sightings in ^REVERSE^ order");
    PrintText(11, "[^2^] Read UFO Sightings in ^FORWARD^ order");
    PrintText(11, "[^3^] Read ^INDIVIDUAL^ UFO Sightings");
    PrintText(11, "[^4^] Quit To ^MAIN MENU^");
    GetInput(1, 180, 12, 0, 1, " Selection >", 11, 1, 20, 2, 1);
    // An answer that matches none of the four falls through, and the loop draws the menu again.
    if (InputText == "1") Read(Direction::kReverse);
    else if (InputText == "2") Read(Direction::kForward);
    else if (InputText == "3") Read(Direction::kIndividual);
    else if (InputText == "4") return;
  }
}
