// DOOR.SYS: the 52-line drop file most BBSes write.
#include "dropfiles/caller_conversions.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_text_file.h"
#include "dropfiles/field_layout.h"
#include "platform/ascii_case.h"

namespace {

using C = CallerRecord;

// Puts "LOCAL", in any letter case, into the "COM0:" form, so both ways of marking a local call
// leave the same ComPortText for ApplyComPortRule. Other text stays as read.
void ComPortLine(const std::string& text) {
  Caller.ComPortText = UpperAscii(text) == "LOCAL" ? "COM0:" : text;
}

// Cuts by position and not by separator: "01/15/95" gives "01", "15" and "95", hence "01-15-95". A
// date already written with dashes comes out unchanged, so converting twice does no harm.
std::string LastDateOf(const std::string& text) {
  return Mid(text, 1, 2) + "-" + Mid(text, 4, 2) + "-" + Right(text, 2);
}

// The line as read is kept too: the BBS reads the date back in its own form.
void LastDateLine(const std::string& text) {
  Caller.LastDateOn = LastDateOf(text);
  Caller.KeptLines[17] = text;
}

void GraphicsLine(const std::string& text) {
  Caller.GraphicsText = UpperAscii(text);
  Caller.ColourAllowed =
      Caller.GraphicsText == "GR" || Caller.GraphicsText == "RIP" ? -1 : 0;
}

void ErrorCorrectedLine(const std::string& text) { Caller.ErrorCorrected = text == "Y" ? 1 : 0; }

void LogonLine(const std::string& text) { SetLogonTime(text); }

// Fits ApplyComPortRule to the signature of a line rule; the text goes unused because the rule
// works on fields already in Caller.
void ComPortRule(const std::string&) { ApplyComPortRule(); }

const LineReadRule kRead[] = {
    {1, LineIn::Rule, {}, ComPortLine},
    {2, LineIn::Text, &C::ConnectSpeed},
    {2, LineIn::Kept},
    {2, LineIn::Rule, {}, ComPortRule},
    {3, LineIn::KeptNumber},
    {4, LineIn::Number, &C::NodeNumber},
    {5, LineIn::Text, &C::PortSpeed},
    {6, LineIn::YFlag, &C::LocalDisplay},
    {7, LineIn::YFlag, &C::PrinterOn},
    {8, LineIn::YFlag, &C::PageBell},
    {9, LineIn::YFlag, &C::CallerAlarm},
    {10, LineIn::Text, &C::UserName},
    {11, LineIn::Text, &C::City},
    {12, LineIn::Text, &C::HomePhone},
    {13, LineIn::Text, &C::BusinessPhone},
    {14, LineIn::Text, &C::Password},
    {15, LineIn::Number, &C::SecurityLevel},
    {16, LineIn::Number, &C::TimesOn},
    {17, LineIn::Rule, {}, LastDateLine},
    {18, LineIn::Kept},
    {19, LineIn::Number, &C::TimeLeftMinutes},
    {20, LineIn::Rule, {}, GraphicsLine},
    {21, LineIn::Number, &C::PageLength},
    {22, LineIn::Text, &C::ExpertMode},
    {23, LineIn::Text, &C::Conferences},
    {24, LineIn::Text, &C::ConferenceNumber},
    {25, LineIn::Text, &C::ExpirationDate},
    {26, LineIn::Number, &C::UserRecordNumber},
    {27, LineIn::Text, &C::DefaultProtocol},
    {28, LineIn::Number, &C::Uploads},
    {29, LineIn::Number, &C::Downloads},
    {30, LineIn::Number, &C::DailyDownloadK},
    {31, LineIn::Number, &C::MaxDailyDownloadK},
    {32, LineIn::Text, &C::BirthDate},
    {33, LineIn::Kept},
    {34, LineIn::Kept},
    {35, LineIn::Kept},
    {36, LineIn::Text, &C::Alias},
    {37, LineIn::Kept},
    {38, LineIn::Rule, {}, ErrorCorrectedLine},
    {39, LineIn::Text, &C::AnsiSupportedText},
    {40, LineIn::Text, &C::NetworkText},
    {41, LineIn::KeptNumber},
    {42, LineIn::KeptNumber},
    {43, LineIn::Text, &C::LastNewFilesScan},
    {44, LineIn::Rule, {}, LogonLine},
    {45, LineIn::Kept},
    {46, LineIn::KeptNumber32},
    {47, LineIn::Number, &C::FilesDownloadedToday},
    {48, LineIn::Number, &C::TotalUploadK},
    {49, LineIn::Number, &C::TotalDownloadK},
    {50, LineIn::Text, &C::UserComment},
    {51, LineIn::KeptNumber},
    {52, LineIn::KeptNumber32},
};

// Unchanged by the call, the date goes back as the BBS wrote it (MM/DD/YY,
// or an empty line); a changed one in the door's MM-DD-YY.
std::string LastDateOut() {
  auto kept = Caller.KeptLines.find(17);
  // Converts the kept text again and compares the results, so even an odd form such as "1/5/1995"
  // counts as unchanged when the call left LastDateOn alone.
  if (kept != Caller.KeptLines.end() && LastDateOf(kept->second) == Caller.LastDateOn) return kept->second;
  return Caller.LastDateOn;
}

// Only the leading blanks go: the number printer's sign blank.
std::string ConferenceNumberLine() {
  // "  4 " becomes "4 "; text of blanks alone becomes an empty line.
  const std::string& text = Caller.ConferenceNumber;
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

const LineWriteRule kWrite[] = {
    {1, LineOut::Field, &C::ComPortText},
    {2, LineOut::Kept},
    {3, LineOut::Kept},
    {4, LineOut::Field, &C::NodeNumber},
    {5, LineOut::Field, &C::PortSpeed},
    {6, LineOut::YesNo, &C::LocalDisplay, -1},
    {7, LineOut::YesNo, &C::PrinterOn, -1},
    {8, LineOut::YesNo, &C::PageBell, -1},
    {9, LineOut::YesNo, &C::CallerAlarm, -1},
    {10, LineOut::Field, &C::UserName},
    {11, LineOut::Field, &C::City},
    {12, LineOut::Field, &C::HomePhone},
    {13, LineOut::Field, &C::BusinessPhone},
    {14, LineOut::Field, &C::Password},
    {15, LineOut::Field, &C::SecurityLevel},
    {16, LineOut::Field, &C::TimesOn},
    {17, LineOut::Rule, {}, 0, LastDateOut},
    {18, LineOut::Kept},
    {19, LineOut::Field, &C::TimeLeft},
    {20, LineOut::Field, &C::GraphicsText},
    {21, LineOut::Field, &C::PageLength},
    {22, LineOut::Field, &C::ExpertMode},
    {23, LineOut::Field, &C::Conferences},
    {24, LineOut::Rule, {}, 0, ConferenceNumberLine},
    {25, LineOut::Field, &C::ExpirationDate},
    {26, LineOut::Field, &C::UserRecordNumber},
    {27, LineOut::Field, &C::DefaultProtocol},
    {28, LineOut::Field, &C::Uploads},
    {29, LineOut::Field, &C::Downloads},
    {30, LineOut::Field, &C::DailyDownloadK},
    {31, LineOut::Field, &C::MaxDailyDownloadK},
    {32, LineOut::Field, &C::BirthDate},
    {33, LineOut::Kept},
    {34, LineOut::Kept},
    {35, LineOut::Kept},
    {36, LineOut::Field, &C::Alias},
    {37, LineOut::Kept},
    {38, LineOut::YesNo, &C::ErrorCorrected, 1},
    {39, LineOut::Field, &C::AnsiSupportedText},
    {40, LineOut::Field, &C::NetworkText},
    {41, LineOut::Kept},
    {42, LineOut::Kept},
    {43, LineOut::Field, &C::LastNewFilesScan},
    {44, LineOut::Field, &C::LogonTime},
    {45, LineOut::Kept},
    {46, LineOut::Kept},
    {47, LineOut::Field, &C::FilesDownloadedToday},
    {48, LineOut::Field, &C::TotalUploadK},
    {49, LineOut::Field, &C::TotalDownloadK},
    {50, LineOut::Field, &C::UserComment},
    {51, LineOut::Kept},
    {52, LineOut::Kept},
};

// A line that was never kept counts as empty, the same as one read without text.
bool KeptEmpty(int line) {
  auto it = Caller.KeptLines.find(line);
  return it == Caller.KeptLines.end() || it->second.empty();
}

}  // namespace

void ReadDoorSys(const std::string& path, DropReadOutcome&) {
  std::string file = ExistingDropFile(path, drop_location::kDoorSys);
  ApplyLineLayout(kRead, ReadDropLines(file, 52));
  if (Caller.LogonTime.empty()) SetLogonTime(NowHhMm());
}

void WriteDoorSys(const std::string& path) {
  std::vector<std::string> lines = BuildLines(kWrite, 52);
  // A short DOOR.SYS (no directories on lines 33 and 34) stays short.
  if (KeptEmpty(33)) lines.resize(32);
  else if (KeptEmpty(34)) lines.resize(33);
  WriteDropLines(DropFileForWriting(path), lines);
}
