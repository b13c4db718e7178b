#include "kit/output/status_line.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <string>

#include "dropfiles/caller_record.h"
#include "kit/output/caller_charset.h"
#include "kit/output/kit_clock.h"
#include "kit/screen/local_screen.h"
#include "kit/state/kit_state.h"
#include "platform/clock.h"

StatusState Status;

void ResetStatusState() { Status = StatusState{}; }

namespace {

constexpr uint8_t kBarAttr = 0x70;    // black on light grey
constexpr uint8_t kNodeAttr = 0x4E;   // yellow on red
constexpr uint8_t kFlagAttr = 0xF0;   // blinking black on light grey
constexpr int kStatusRow = 24;
constexpr int kSecondRow = 25;
// The last column of row 24 before the minutes used (at most four digits,
// from column 70) with a blank before them.
constexpr int kLastFreeColumn = 68;
// The name's field always reaches this column: a 25-character name after a
// node, a six-digit speed and the E.
constexpr int kNameFieldFloor = 37;
constexpr int kCharsetColumn = 53;

// Writes text into the status area cell by cell; returns the column after it.
int PutText(int row, int column, const std::string& text, uint8_t attr) {
  for (unsigned char c : text) {
    if (column >= 1 && column <= kScreenColumns) Screen().PutCell(row, column, c, attr);
    ++column;
  }
  return column;
}

// A number right-aligned so that its last digit is in column 73.
void PutRightAligned(int row, int value) {
  std::string digits = std::to_string(value);
  PutText(row, 74 - static_cast<int>(digits.size()), digits, kBarAttr);
}

void PaintBar() {
  for (int row = kStatusRow; row <= kSecondRow; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      Screen().PutCell(row, column, ' ', kBarAttr);
}

// The node number in its own colours, two columns wide below 10.
int PutNode() {
  std::string node = std::to_string(Caller.NodeNumber);
  if (Caller.NodeNumber < 10) node += ' ';
  return PutText(kStatusRow, 1, node, kNodeAttr);
}

void FinishBar() {
  Screen().SetTextAttribute(0x0F);
  Screen().SetCursor(Output.CurrentRow, Output.CurrentColumn);
  Screen().SetCursorVisible(true);
}

// The times-on count as the status line shows it: with a thousands comma from
// 1000 on, padded below 100, and a blank either side below 10.
std::string FormatTimesOn(int count) {
  if (count >= 1000) {
    std::string digits = std::to_string(count);
    return digits.substr(0, digits.size() - 3) + "," + digits.substr(digits.size() - 3);
  }
  if (count >= 10) return std::to_string(count);
  return " " + std::to_string(count) + " ";
}

// Where the door's name and version start: centred in 79 columns (an exact
// half goes to the even column), or two columns after the caller's name when
// that already reaches past the centre.
int DoorNameColumn(int cursorColumn, int length) {
  int n = static_cast<int>(std::nearbyint((79 - length) / 2.0));
  return cursorColumn > n ? cursorColumn + 2 : n;
}

}  // namespace

void UpdateTimeAccounting() {
  int now = MinuteOfDay();
  if (now < Status.DoorStartMinute) now += 1440;  // the call has passed midnight
  const int inDoor = now - Status.DoorStartMinute;
  int used = now - Caller.LogonMinute;
  if (used < 0) used += 1440;
  int left = Caller.TimeLeftMinutes - Caller.SysopTimeAdjust - inDoor;
  if (left < 1) left = 0;
  Status.MinutesInDoor = static_cast<int16_t>(inDoor);
  Caller.MinutesUsed = static_cast<int16_t>(used);
  Caller.TimeLeft = static_cast<int16_t>(left > 32767 ? 32767 : left);
}

void DrawStatusLine() {
  UpdateTimeAccounting();
  if (Caller.LocalDisplay == 0) return;

  Screen().SetCursorVisible(false);
  Status.HelpShown = false;
  PaintBar();

  int column = PutNode();
  std::string who = "(" + Caller.ConnectSpeed;
  if (Caller.LocalMode == 0 && Caller.ErrorCorrected != 0) who += "E";
  who += ") " + Caller.UserName;
  // The name's field ends where the door name, two columns after it, still
  // ends before the minutes used (a very long door name is cut instead): a
  // longer name is cut, never overruns.
  std::string door = DoorName + DoorVersion;
  const int field_end =
      std::max(kNameFieldFloor, kLastFreeColumn - static_cast<int>(door.size()) - 2);
  if (column + static_cast<int>(who.size()) - 1 > field_end)
    who.resize(static_cast<size_t>(std::max(0, field_end - column + 1)));
  column = PutText(kStatusRow, column, who, kBarAttr);

  const int door_column = DoorNameColumn(column, static_cast<int>(door.size()));
  if (door_column + static_cast<int>(door.size()) - 1 > kLastFreeColumn)
    door.resize(static_cast<size_t>(std::max(0, kLastFreeColumn - door_column + 1)));
  PutText(kStatusRow, door_column, door, kBarAttr);
  PutRightAligned(kStatusRow, Caller.MinutesUsed);
  if (Caller.DropFileType == 1 || Caller.DropFileType == 2)
    PutText(kStatusRow, 74, Caller.SysopFlag.empty() ? " " : Caller.SysopFlag.substr(0, 1),
            kFlagAttr);
  PutText(kStatusRow, 75, Caller.LogonTime, kBarAttr);

  PutText(kSecondRow, 1, Caller.AnsiGraphics != 0 ? "G" : "A", kBarAttr);
  PutText(kSecondRow, 3, "(" + Caller.LastDateOn + ")  ", kBarAttr);
  PutText(kSecondRow, 15, "Sec(0)=" + std::to_string(Caller.SecurityLevel), kBarAttr);
  column = PutText(kSecondRow, 27,
                   "Times On=" + FormatTimesOn(Caller.TimesOn) + "  Up:Dn=" +
                       std::to_string(Caller.Uploads) + ":" + std::to_string(Caller.Downloads),
                   kBarAttr);
  // The caller's character set, where the counts leave room before the help.
  if (Caller.LocalMode != 1) {
    const std::string charset = CallerCharsetName();
    int at = std::max(kCharsetColumn, column + 2);
    if (at + static_cast<int>(charset.size()) <= 59) PutText(kSecondRow, at, charset, kBarAttr);
  }
  PutText(kSecondRow, 60, "HOME=Help", kBarAttr);
  PutRightAligned(kSecondRow, Caller.TimeLeft);
  DateTime t = Now();
  PutText(kSecondRow, 75, TwoDigits(t.hour) + ":" + TwoDigits(t.minute), kBarAttr);

  FinishBar();
}

void DrawHelpLine() {
  if (Status.HelpShown) {
    Status.HelpShown = false;
    if (Caller.LocalDisplay != 0) DrawStatusLine();
    return;
  }
  Status.HelpShown = true;
  if (Caller.LocalDisplay == 0) return;

  Screen().SetCursorVisible(false);
  PaintBar();
  int column = PutNode();
  if (Caller.DropFileType == 1 || Caller.DropFileType == 2)
    PutText(kStatusRow, column,
            "ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   "
            "\x1b = Level-",
            kBarAttr);
  else
    PutText(kStatusRow, column,
            " \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
            "\x1b = Subtract Level ",
            kBarAttr);
  PutText(kSecondRow, 1,
          "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat",
          kBarAttr);
  auto yes_no = [](int16_t flag) { return std::string(flag == -1 ? "Y" : "N"); };
  PutText(kSecondRow, 12, yes_no(Caller.PrinterOn), kBarAttr);
  PutText(kSecondRow, 24, yes_no(Caller.PageBell), kBarAttr);
  PutText(kSecondRow, 47, yes_no(Caller.CallerAlarm), kBarAttr);
  FinishBar();
}
