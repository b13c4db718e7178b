// TRIBBS.SYS: 18 lines, used as read (only the named lines are trimmed).
#include "dropfiles/caller_conversions.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_text_file.h"
#include "dropfiles/field_layout.h"

namespace {

using C = CallerRecord;

// A name without a blank fills UserName alone and leaves FirstName as it was. "JOHN Q DOE" is cut
// at the first blank and gives the first name "JOHN".
void NameLine(const std::string& text) {
  Caller.UserName = text;
  size_t blank = text.find(' ');
  if (blank != std::string::npos) Caller.FirstName = text.substr(0, blank);
}

void ExpertLine(const std::string& text) { Caller.ExpertMode = TrimBlanks(text); }
// True is held as -1, the value AnsiOut compares with. Anything but an upper-case Y, an empty line
// included, becomes 0.
void AnsiLine(const std::string& text) { Caller.AnsiGraphics = TrimBlanks(text) == "Y" ? -1 : 0; }
void SpeedLine(const std::string& text) { Caller.ConnectSpeed = text == "0" ? "LOCAL" : text; }
void PortSpeedLine(const std::string& text) {
  Caller.PortSpeed = text == "0" ? Caller.ConnectSpeed : text;
}
void ErrorCorrectedLine(const std::string& text) {
  Caller.ErrorCorrected = TrimBlanks(text) == "Y" ? -1 : 0;
}

// Stored under the line's own number, because ReadTriBbs takes the sysop's name from there once
// the layout has been applied.
void SysopLine(const std::string& text) { Caller.KeptLines[18] = TrimBlanks(text); }

const LineReadRule kRead[] = {
    {1, LineIn::Number, &C::UserRecordNumber},
    {2, LineIn::Rule, {}, NameLine},
    {3, LineIn::Text, &C::Password},
    {4, LineIn::Number, &C::SecurityLevel},
    {5, LineIn::Rule, {}, ExpertLine},
    {6, LineIn::Rule, {}, AnsiLine},
    {7, LineIn::Number, &C::TimeLeftMinutes},
    {8, LineIn::Text, &C::HomePhone},
    {9, LineIn::Text, &C::City},
    {10, LineIn::Text, &C::BirthDate},
    {11, LineIn::Number, &C::NodeNumber},
    {12, LineIn::Number, &C::ComPort},
    {13, LineIn::Rule, {}, SpeedLine},
    {14, LineIn::Rule, {}, PortSpeedLine},
    {15, LineIn::Kept},
    {16, LineIn::Rule, {}, ErrorCorrectedLine},
    {17, LineIn::Kept},
    {18, LineIn::Rule, {}, SysopLine},
};

// The caller's setting, not the farewell's: Quit clears it before the
// write-back so that the goodbye goes out plain.
std::string AnsiOut() {
  // The setting saved before quitting wins when there is one; otherwise the current setting is
  // written.
  return Caller.AnsiGraphicsBeforeQuit.value_or(Caller.AnsiGraphics) == -1 ? "Y" : "N";
}

// Undoes SpeedLine: LOCAL exists only in the record, and the file has 0 for it.
std::string SpeedOut() { return Caller.ConnectSpeed == "LOCAL" ? "0" : Caller.ConnectSpeed; }
std::string PortSpeedOut() { return Caller.PortSpeed == "LOCAL" ? "0" : Caller.PortSpeed; }

const LineWriteRule kWrite[] = {
    {1, LineOut::Field, &C::UserRecordNumber},
    {2, LineOut::Field, &C::UserName},
    {3, LineOut::Field, &C::Password},
    {4, LineOut::Field, &C::SecurityLevel},
    {5, LineOut::Field, &C::ExpertMode},
    {6, LineOut::Rule, {}, 0, AnsiOut},
    {7, LineOut::Field, &C::TimeLeft},
    {8, LineOut::Field, &C::HomePhone},
    {9, LineOut::Field, &C::City},
    {10, LineOut::Field, &C::BirthDate},
    {11, LineOut::Field, &C::NodeNumber},
    {12, LineOut::Field, &C::ComPort},
    {13, LineOut::Rule, {}, 0, SpeedOut},
    {14, LineOut::Rule, {}, 0, PortSpeedOut},
    {15, LineOut::Kept},
    {16, LineOut::YesNo, &C::ErrorCorrected, -1},
    {17, LineOut::Kept},
    {18, LineOut::Kept},
};

}  // namespace

void ReadTriBbs(const std::string& path, DropReadOutcome& learned) {
  std::string file = ExistingDropFile(path, drop_location::kTriBbs);
  // Untrimmed lines keep the blanks in texts such as the password; the rules that compare with Y
  // trim for themselves.
  ApplyLineLayout(kRead, ReadDropLines(file, 18, /*trim=*/false));
  // The sysop's name as the BBS knows it replaces the configured one.
  const std::string& sysop = Caller.KeptLines[18];
  size_t blank = sysop.find(' ');
  // A one-word name leaves both learned names untouched. Otherwise the first blank divides it, so
  // "JOHN Q DOE" gives "JOHN" and "Q DOE".
  if (blank != std::string::npos) {
    learned.sysop_first_name = sysop.substr(0, blank);
    learned.sysop_last_name = sysop.substr(blank + 1);
  }
  // No line of the layout supplies these fields, so they get fixed values, and the logon time is
  // the moment of reading.
  Caller.LocalDisplay = -1;
  SetLogonTime(NowHhMm());
  Caller.TimesOn = 1;
  Caller.LastDateOn = "01-01-80";
}

void WriteTriBbs(const std::string& path) {
  WriteDropLines(DropFileForWriting(path), BuildLines(kWrite, 18));
}
