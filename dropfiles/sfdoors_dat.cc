// SFDOORS.DAT: 32 or 33 lines; the logon time as seconds since midnight.
#include "dropfiles/caller_conversions.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_text_file.h"
#include "dropfiles/field_layout.h"
#include "platform/ascii_case.h"

namespace {

using C = CallerRecord;

// A line with the value 0 means a local caller. Other speeds are kept as text, so that SpeedOut
// can write them back unchanged.
void SpeedLine(const std::string& text) {
  Caller.ConnectSpeed = NumberValue(text) == 0 ? "LOCAL" : text;
}

// Any other text leaves both fields as they were, so "FALSE" does not clear a value set before the
// read.
void AnsiLine(const std::string& text) {
  if (UpperAscii(text) == "TRUE") Caller.AnsiGraphics = Caller.ColourAllowed = -1;
}

// Hours and minutes of the logon second, without leading zeros; the logon
// minute stays the one taken from the clock.
void LogonSecondsLine(const std::string& text) {
  // Whole hours first, then the minutes of what remains: 33000 / 3600 is 9, the remainder 600 / 60
  // is 10, giving "9:10". Midnight gives "0:0".
  int32_t seconds = ToInt32(text);
  Caller.LogonTime = std::to_string(seconds / 3600) + ":" + std::to_string(seconds % 3600 / 60);
}

// As in AnsiLine, the compare ignores case and any other text changes nothing.
void ErrorCorrectedLine(const std::string& text) {
  if (UpperAscii(text) == "TRUE") Caller.ErrorCorrected = 1;
}

const LineReadRule kRead[] = {
    {1, LineIn::Number, &C::UserRecordNumber},
    {2, LineIn::Text, &C::UserName},
    {3, LineIn::Text, &C::Password},
    {4, LineIn::Text, &C::FirstName},
    {5, LineIn::Rule, {}, SpeedLine},
    {6, LineIn::Number, &C::ComPort},
    {7, LineIn::Number, &C::TimeLeftMinutes},
    {8, LineIn::KeptNumber32},
    {9, LineIn::Kept},
    {10, LineIn::Kept},
    {10, LineIn::Rule, {}, AnsiLine},
    {11, LineIn::Number, &C::SecurityLevel},
    {12, LineIn::Number, &C::Uploads},
    {13, LineIn::Number, &C::Downloads},
    {14, LineIn::Number, &C::DailyTimeLimit},
    {15, LineIn::KeptNumber32},
    {15, LineIn::Rule, {}, LogonSecondsLine},
    {16, LineIn::KeptNumber},
    {17, LineIn::Kept},
    {18, LineIn::Kept},
    {19, LineIn::Kept},
    {20, LineIn::Kept},
    {21, LineIn::Rule, {}, ErrorCorrectedLine},
    {22, LineIn::Kept},
    {23, LineIn::Kept},
    {24, LineIn::Number, &C::NodeNumber},
    {25, LineIn::KeptNumber32},
    {26, LineIn::Number, &C::FilesDownloadedToday},
    {27, LineIn::Number, &C::MaxDailyDownloadK},
    {28, LineIn::Number, &C::DailyDownloadK},
    {29, LineIn::Number, &C::TotalUploadK},
    {30, LineIn::Number, &C::TotalDownloadK},
    {31, LineIn::Text, &C::HomePhone},
    {32, LineIn::Text, &C::City},
    {33, LineIn::KeptIfAny},
};

// Undoes SpeedLine: "LOCAL" is the program's own word and must go back as 0.
std::string SpeedOut() { return Caller.ConnectSpeed == "LOCAL" ? "0" : Caller.ConnectSpeed; }
// Tests for exactly 1, the value ErrorCorrectedLine sets; another nonzero value is written as
// FALSE.
std::string ErrorCorrectedOut() { return Caller.ErrorCorrected == 1 ? "TRUE" : "FALSE"; }

const LineWriteRule kWrite[] = {
    {1, LineOut::Field, &C::UserRecordNumber},
    {2, LineOut::Field, &C::UserName},
    {3, LineOut::Field, &C::Password},
    {4, LineOut::Field, &C::FirstName},
    {5, LineOut::Rule, {}, 0, SpeedOut},
    {6, LineOut::Field, &C::ComPort},
    {7, LineOut::Field, &C::TimeLeft},
    {8, LineOut::Kept},
    {9, LineOut::Kept},
    {10, LineOut::Kept},
    {11, LineOut::Field, &C::SecurityLevel},
    {12, LineOut::Field, &C::Uploads},
    {13, LineOut::Field, &C::Downloads},
    {14, LineOut::Field, &C::DailyTimeLimit},
    {15, LineOut::Kept},
    {16, LineOut::Kept},
    {17, LineOut::Kept},
    {18, LineOut::Kept},
    {19, LineOut::Kept},
    {20, LineOut::Kept},
    {21, LineOut::Rule, {}, 0, ErrorCorrectedOut},
    {22, LineOut::Kept},
    {23, LineOut::Kept},
    {24, LineOut::Field, &C::NodeNumber},
    {25, LineOut::Kept},
    {26, LineOut::Field, &C::FilesDownloadedToday},
    {27, LineOut::Field, &C::MaxDailyDownloadK},
    {28, LineOut::Field, &C::DailyDownloadK},
    {29, LineOut::Field, &C::TotalUploadK},
    {30, LineOut::Field, &C::TotalDownloadK},
    {31, LineOut::Field, &C::HomePhone},
    {32, LineOut::Field, &C::City},
    {33, LineOut::Kept},
};

}  // namespace

void ReadSfDoors(const std::string& path, DropReadOutcome&) {
  Caller.LocalDisplay = -1;
  Caller.LastDateOn = TodayMmDdYy();
  SetLogonTime(NowHhMm());
  Caller.TimesOn = 1;
  std::string file = ExistingDropFile(path, drop_location::kSfDoors);
  ApplyLineLayout(kRead, ReadDropLines(file, 33));
}

void WriteSfDoors(const std::string& path) {
  std::vector<std::string> lines = BuildLines(kWrite, 33);
  if (lines[32].empty()) lines.resize(32);
  WriteDropLines(DropFileForWriting(path), lines);
}
