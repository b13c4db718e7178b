// USERINFO.DAT: 19 lines over the DOOR.SYS of the same directory.
#include "dropfiles/caller_conversions.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_text_file.h"
#include "dropfiles/field_layout.h"

namespace {

using C = CallerRecord;

void ErrorCorrectedLine(const std::string& text) { Caller.ErrorCorrected = text == "Y" ? 1 : 0; }
void LogonLine(const std::string& text) { SetLogonTime(TrimBlanks(Mid(text, 1, 5))); }

const LineReadRule kRead[] = {
    {1, LineIn::Text, &C::UserName},
    {2, LineIn::Text, &C::ConnectSpeed},
    {3, LineIn::Kept},
    {4, LineIn::Text, &C::AnsiSupportedText},
    {5, LineIn::Rule, {}, ErrorCorrectedLine},
    {6, LineIn::Kept},
    {6, LineIn::Rule, {}, LogonLine},
    {7, LineIn::Kept},
    {8, LineIn::Number, &C::TimeLeftMinutes},
    {9, LineIn::Kept},
    {10, LineIn::KeptNumber},
    {11, LineIn::KeptNumber},
    {12, LineIn::Kept},
    {13, LineIn::KeptNumber},
    {14, LineIn::Kept},
    {15, LineIn::Text, &C::Alias},
    {16, LineIn::Kept},
    {17, LineIn::KeptNumber32},
    {18, LineIn::KeptNumber32},
    {19, LineIn::Text, &C::LastNewFilesScan},
};

std::string LastScanOut() { return TrimBlanks(Caller.LastNewFilesScan); }

const LineWriteRule kWrite[] = {
    {1, LineOut::Field, &C::UserName},
    {2, LineOut::Field, &C::ConnectSpeed},
    {3, LineOut::Kept},
    {4, LineOut::Field, &C::AnsiSupportedText},
    {5, LineOut::YesNo, &C::ErrorCorrected, 1},
    {6, LineOut::Kept},
    {7, LineOut::Kept},
    {8, LineOut::Field, &C::TimeLeft},
    {9, LineOut::Kept},
    {10, LineOut::Kept},
    {11, LineOut::Kept},
    {12, LineOut::Kept},
    {13, LineOut::Kept},
    {14, LineOut::Kept},
    {15, LineOut::Field, &C::Alias},
    {16, LineOut::Kept},
    {17, LineOut::Kept},
    {18, LineOut::Kept},
    {19, LineOut::Rule, {}, 0, LastScanOut},
};

}  // namespace

void ReadUserInfo(const std::string& path, DropReadOutcome& learned) {
  // The 12 is the length of "USERINFO.DAT", cut off the path to reach its neighbour. DOOR.SYS goes
  // first so that the lines applied below override its values, while fields that USERINFO.DAT
  // lacks keep them.
  ReadDoorSys(ReplaceTail(path, 12, "DOOR.SYS"), learned);
  // Only USERINFO.DAT is written back: its kept lines replace DOOR.SYS's.
  Caller.KeptLines.clear();
  std::string file = ExistingDropFile(path, drop_location::kUserInfo);
  ApplyLineLayout(kRead, ReadDropLines(file, 19));
}

void WriteUserInfo(const std::string& path) {
  WriteDropLines(DropFileForWriting(path), BuildLines(kWrite, 19));
}
