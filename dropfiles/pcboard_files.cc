// The PCBoard pieces: PCBOARD.SYS's 128-byte record, PCBOARD.DAT and the
// caller's 400-byte record of the user file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "dropfiles/caller_conversions.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_record_file.h"
#include "dropfiles/drop_text_file.h"
#include "dropfiles/field_layout.h"
#include "platform/error.h"

namespace {

using C = CallerRecord;

constexpr int kUserRecordSize = 400;

// Needs its own rule because the flag is stored as 1, where MinusOneFlag would give -1.
void ErrorCorrectedField(std::string_view bytes) {
  Caller.ErrorCorrected = bytes == "-1" ? 1 : 0;
}

// One byte sets two fields. Anything but "Y" becomes "N", and that is what kSysWrite puts back at
// offset 11.
void GraphicsField(std::string_view bytes) {
  bool colour = bytes == "Y";
  Caller.GraphicsText = colour ? "Y" : "N";
  Caller.ColourAllowed = colour ? -1 : 0;
}

// The record holds signed 16-bit kilobytes. Widened first, the largest value, 32767, gives
// 33553408 bytes, which fits 32 bits.
void DownloadAllowanceField(std::string_view bytes) {
  Caller.DownloadBytesAllowed = static_cast<int32_t>(GetInt16LE(bytes, 0)) * 1024;
}

void ComPortField(std::string_view bytes) { Caller.ComPort = ToInt16(bytes); }

// Both PCBoard kinds take these from PCBOARD.SYS ...
const RecordReadRule kSysRead[] = {
    {0, 2, FieldIn::MinusOneFlag, &C::LocalDisplay},
    {2, 2, FieldIn::MinusOneFlag, &C::PrinterOn},
    {4, 2, FieldIn::MinusOneFlag, &C::PageBell},
    {6, 2, FieldIn::MinusOneFlag, &C::CallerAlarm},
    {8, 1, FieldIn::Trimmed, &C::SysopFlag},
    {9, 2, FieldIn::Rule, {}, ErrorCorrectedField},
    {11, 1, FieldIn::Rule, {}, GraphicsField},
    {13, 5, FieldIn::Trimmed, &C::PortSpeed},
    {18, 5, FieldIn::TrimmedUpper, &C::ConnectSpeed},
    {23, 2, FieldIn::Int16, &C::UserRecordNumber},
    {25, 15, FieldIn::Trimmed, &C::FirstName},
    {52, 2, FieldIn::Int16, &C::LogonMinute},
    {56, 5, FieldIn::Raw, &C::LogonTime},
    {61, 2, FieldIn::Int16, &C::DailyTimeLimit},
    {63, 2, FieldIn::Rule, {}, DownloadAllowanceField},
    {65, 1, FieldIn::Raw, &C::ConferenceNumber},
    {109, 2, FieldIn::Int16, &C::TimeLeftMinutes},
    {111, 1, FieldIn::Byte, &C::NodeNumber},
    {125, 1, FieldIn::Rule, {}, ComPortField},
};

// ... and PCBOARD.SYS alone these (USERS.SYS has its own).
const RecordReadRule kSysReadFull[] = {
    {40, 12, FieldIn::Trimmed, &C::Password},
    {54, 2, FieldIn::Int16, &C::MinutesUsed},
    {84, 25, FieldIn::Trimmed, &C::UserName},
};

// Taken from the record as read, not from a caller field. The text is trimmed and then placed
// left-aligned, so blanks in front of it move behind it.
std::string Offset80AsRead() { return TrimBlanks(Caller.PcbSysRecord.substr(80, 4)); }
// Whole kilobytes only: 1500000 bytes are written as 1464, and the remainder is lost.
int64_t DownloadAllowanceKilobytes() { return Caller.DownloadBytesAllowed / 1024; }

// Bytes without a row here go back as they were read. MinutesUsed is written even when
// ApplyPcbSysRecord ran without `full` and did not read it, and offset 109 is written from
// TimeLeft, while reading fills TimeLeftMinutes.
const RecordWriteRule kSysWrite[] = {
    {0, 2, FieldOut::FlagPair, &C::LocalDisplay},
    {2, 2, FieldOut::FlagPair, &C::PrinterOn},
    {4, 2, FieldOut::FlagPair, &C::PageBell},
    {6, 2, FieldOut::FlagPair, &C::CallerAlarm},
    {8, 1, FieldOut::Text, &C::SysopFlag},
    {11, 1, FieldOut::Text, &C::GraphicsText},
    {54, 2, FieldOut::Int16, &C::MinutesUsed},
    {63, 2, FieldOut::Int16, {}, nullptr, DownloadAllowanceKilobytes},
    {109, 2, FieldOut::Int16, &C::TimeLeft},
};

// A table of its own, so that without `with_offset_80` these four bytes stay exactly as read.
const RecordWriteRule kSysWrite80[] = {
    {80, 4, FieldOut::Rule, {}, Offset80AsRead},
};

// Turns YYMMDD into MM-DD-YY: "940315" becomes "03-15-94". LastDateYymmdd undoes this for writing,
// so the two must change together.
void LastDateField(std::string_view yymmdd) {
  Caller.LastDateOn = Mid(yymmdd, 3, 2) + "-" + Mid(yymmdd, 5, 2) + "-" + Mid(yymmdd, 1, 2);
}

const RecordReadRule kUserDates[] = {
    {87, 6, FieldIn::Rule, {}, LastDateField},
    {101, 6, FieldIn::Raw, &C::LastNewFilesScan},
    {185, 6, FieldIn::Raw, &C::ExpirationDate},
};

// TimeUsedToday is read here but has no row in kUserWrite, so its bytes in the user file stay
// unchanged.
const RecordReadRule kUserRest[] = {
    {25, 24, FieldIn::Trimmed, &C::City},
    {61, 13, FieldIn::Trimmed, &C::BusinessPhone},
    {74, 13, FieldIn::Trimmed, &C::HomePhone},
    {98, 1, FieldIn::Raw, &C::ExpertMode},
    {99, 1, FieldIn::Raw, &C::DefaultProtocol},
    {107, 1, FieldIn::Byte, &C::SecurityLevel},
    {108, 2, FieldIn::Int16, &C::TimesOn},
    {110, 1, FieldIn::Byte, &C::PageLength},
    {111, 2, FieldIn::Int16, &C::Uploads},
    {113, 2, FieldIn::Int16, &C::Downloads},
    {123, 30, FieldIn::Raw, &C::UserComment},
    {183, 2, FieldIn::Int16, &C::TimeUsedToday},
};

std::string LastDateYymmdd() {
  const std::string& d = Caller.LastDateOn;  // MM-DD-YY
  return Mid(d, 7, 2) + Mid(d, 1, 2) + Mid(d, 4, 2);
}

// These rows are all written whatever ReadPcbUserRecord was asked to read. After a read of the
// dates alone, the other fields must have been filled from elsewhere, or their current values
// replace those in the user file.
const RecordWriteRule kUserWrite[] = {
    {25, 24, FieldOut::Text, &C::City},
    {61, 13, FieldOut::Text, &C::BusinessPhone},
    {74, 13, FieldOut::Text, &C::HomePhone},
    {87, 6, FieldOut::Rule, {}, LastDateYymmdd},
    {98, 1, FieldOut::Text, &C::ExpertMode},
    {99, 1, FieldOut::Text, &C::DefaultProtocol},
    {101, 6, FieldOut::Text, &C::LastNewFilesScan},
    {107, 1, FieldOut::Byte, &C::SecurityLevel},
    {108, 2, FieldOut::Int16, &C::TimesOn},
    {110, 1, FieldOut::Byte, &C::PageLength},
    {111, 2, FieldOut::Int16, &C::Uploads},
    {113, 2, FieldOut::Int16, &C::Downloads},
    {123, 30, FieldOut::Text, &C::UserComment},
    {185, 6, FieldOut::Text, &C::ExpirationDate},
};

// UsersFilePath is set by ReadPcbDat, which therefore has to run before the user record is read or
// written.
std::string ExistingUsersFile() {
  std::string file = FindDropFile(Caller.UsersFilePath);
  if (file.empty()) RaiseError(err::kFileNotFound, 0, "user file");
  return file;
}

}  // namespace

// Works on Caller.PcbSysRecord, which must be loaded beforehand. The last row ends at byte 126, so
// a shorter record raises an error part way through.
void ApplyPcbSysRecord(bool full) {
  ApplyRecordLayout(kSysRead, Caller.PcbSysRecord);
  if (full) ApplyRecordLayout(kSysReadFull, Caller.PcbSysRecord);
}

void WritePcbSysRecord(const std::string& file, bool with_offset_80) {
  std::string record = Caller.PcbSysRecord;
  // Refuses to write when no complete record was loaded, since the bytes without a row would have
  // nothing to come from.
  if (record.size() != kPcbSysRecordSize) RaiseError(err::kBadRecordNumber, 0, "PCBOARD.SYS");
  FillRecord(kSysWrite, record);
  if (with_offset_80) FillRecord(kSysWrite80, record);
  WriteRecord(file, kPcbSysRecordSize, 1, record);
}

// UserRecordNumber comes from offset 23 of PCBOARD.SYS, so ApplyPcbSysRecord goes first; 0 is
// refused as a bad record number. The whole record is kept because WritePcbUserRecord starts from
// it.
void ReadPcbUserRecord(bool all_fields) {
  Caller.PcbUserRecord =
      ReadRecord(ExistingUsersFile(), kUserRecordSize, Caller.UserRecordNumber);
  ApplyRecordLayout(kUserDates, Caller.PcbUserRecord);
  if (all_fields) ApplyRecordLayout(kUserRest, Caller.PcbUserRecord);
}

void WritePcbUserRecord() {
  std::string record = Caller.PcbUserRecord;
  if (record.size() != kUserRecordSize) RaiseError(err::kBadRecordNumber, 0, "user file");
  // Fills a copy before the file is opened, so a value that does not fit, such as a SecurityLevel
  // of 300, raises an error with the user file untouched.
  FillRecord(kUserWrite, record);
  WriteRecord(ExistingUsersFile(), kUserRecordSize, Caller.UserRecordNumber, record);
}

void ReadPcbDat(const std::string& default_path) {
  const char* env = std::getenv("PCBDAT");
  // PCBDAT overrides the default path; set but empty, it counts as unset.
  Caller.PcbDatPath = env && *env ? std::string(env) : default_path;
  std::string file = FindDropFile(Caller.PcbDatPath);
  if (file.empty()) RaiseError(err::kFileNotFound, 0, "PCBOARD.DAT");
  std::vector<std::string> lines = ReadAllLines(file);
  // Without line 29 there is no user file to read: PCBOARD.DAT ended early.
  if (lines.size() < 29) RaiseError(err::kInputPastEnd, 0, "PCBOARD.DAT");
  Caller.UsersFilePath = lines[28];
  if (lines.size() >= 78 && lines[77] == "-1" && Caller.SysopFlag.empty()) Caller.SysopFlag = "X";
}
