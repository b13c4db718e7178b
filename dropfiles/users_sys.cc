// USERS.SYS: the caller's record (258 bytes, or 285 from version 1500 on)
// beside PCBOARD.SYS, with PCBOARD.DAT and the user file.
#include "dropfiles/caller_conversions.h"
#include "dropfiles/day_number.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_record_file.h"
#include "dropfiles/field_layout.h"
#include "platform/error.h"

namespace {

using C = CallerRecord;

constexpr size_t kShortRecord = 258;
constexpr size_t kLongRecord = 285;
constexpr int16_t kLongRecordVersion = 1500;

// The version alone decides the length, so UsersSysVersion must be set before this is asked: 1499
// gives 258 bytes, 1500 gives 285.
size_t RecordSize() {
  return Caller.UsersSysVersion >= kLongRecordVersion ? kLongRecord : kShortRecord;
}

void ExpertField(std::string_view bytes) { Caller.ExpertMode = bytes[0] == '\x01' ? "Y" : "N"; }

// The byte passed in is only a flag, and '0' means no alias. The alias itself comes from the
// stored record, bytes 259 to 284, which is why UsersSysRecord has to hold the long form before
// this rule runs. Zero bytes become blanks first so that the trim removes them too.
void AliasField(std::string_view bytes) {
  Caller.Alias.clear();
  if (bytes[0] == '0') return;
  std::string alias(Caller.UsersSysRecord.substr(259, 26));
  for (char& c : alias)
    if (c == '\0') c = ' ';
  Caller.Alias = TrimBlanks(alias);
}

const RecordReadRule kRead[] = {
    {40, 26, FieldIn::ZeroBlanks, &C::UserName},
    {66, 25, FieldIn::ZeroBlanks, &C::City},
    {91, 13, FieldIn::ZeroBlanks, &C::Password},
    {104, 14, FieldIn::Trimmed, &C::BusinessPhone},
    {118, 14, FieldIn::Trimmed, &C::HomePhone},
    {140, 1, FieldIn::Rule, {}, ExpertField},
    {141, 1, FieldIn::Raw, &C::DefaultProtocol},
    {145, 2, FieldIn::Int16, &C::SecurityLevel},
    {147, 2, FieldIn::Int16, &C::TimesOn},
    {149, 1, FieldIn::Byte, &C::PageLength},
    {150, 2, FieldIn::Int16, &C::Uploads},
    {152, 2, FieldIn::Int16, &C::Downloads},
    {158, 31, FieldIn::ZeroBlanks, &C::UserComment},
    {220, 2, FieldIn::Int16, &C::TimeUsedToday},
};

// Kept apart from kRead because offset 258 is the first byte past the short record.
const RecordReadRule kReadLong[] = {
    {258, 1, FieldIn::Rule, {}, AliasField},
};

std::string OneByte() { return std::string(1, '\x01'); }
int64_t TimeUsedToday() { return Caller.SysopTimeAdjust + Caller.TimeUsedToday; }
int64_t ExpirationDay() { return DayNumberOfYymmdd(Caller.ExpirationDate); }

// Only these fields are replaced. Name, city, password and the rest of the record go back with the
// bytes they were read with, since the table is filled into a copy of that record.
const RecordWriteRule kWrite[] = {
    {39, 1, FieldOut::Rule, {}, OneByte},
    {134, 6, FieldOut::Rule, {}, NowHhMm},
    {141, 1, FieldOut::Text, &C::DefaultProtocol},
    {145, 2, FieldOut::Int16, &C::SecurityLevel},
    {149, 1, FieldOut::Byte, &C::PageLength},
    {150, 2, FieldOut::Int16, &C::Uploads},
    {152, 2, FieldOut::Int16, &C::Downloads},
    {220, 2, FieldOut::Int16, {}, nullptr, TimeUsedToday},
    // A day count from 1990 on is beyond 32767: the field is an unsigned word.
    {222, 2, FieldOut::Word16, {}, nullptr, ExpirationDay},
};

const RecordWriteRule kWriteLong[] = {
    {259, 26, FieldOut::Text, &C::Alias},
};

std::string PcBoardSysBeside(const std::string& path) {
  return ReplaceTail(path, 9, "PCBOARD.SYS");
}

}  // namespace

void ReadUsersSys(const std::string& path, DropReadOutcome&) {
  std::string users = ExistingDropFile(path, drop_location::kUsersSys);

  std::string pcbsys = FindDropFile(PcBoardSysBeside(path));
  // A PCBOARD.SYS that is not found counts as an empty one, so the size test below stops the read
  // in both cases.
  std::string sys_bytes = pcbsys.empty() ? std::string() : ReadFileBytes(pcbsys);
  if (sys_bytes.size() < kPcbSysRecordSize)
    throw DropReadStop{DropReadResult::kCompanionTooShort, err::kInputPastEnd, drop_location::kUsersSys,
                       PcBoardSysBeside(path)};
  Caller.PcbSysRecord = sys_bytes.substr(0, kPcbSysRecordSize);
  ApplyPcbSysRecord(/*full=*/false);
  if (Caller.ConnectSpeed.empty())
    throw DropReadStop{DropReadResult::kNoConnectSpeed, 0, drop_location::kUsersSys, pcbsys};

  // The companion files come before the USERS.SYS layout, so where both fill the same field the
  // value from USERS.SYS stands.
  ReadPcbDat(ReplaceTail(path, 9, "PCBOARD.DAT"));
  ReadPcbUserRecord(/*all_fields=*/false);

  // The length depends on the version in the first two bytes, so the short form, which every
  // version has, is read first. From 1500 on the record is read again in full, before any layout
  // looks at it.
  Caller.UsersSysRecord = ReadRecord(users, kShortRecord, 1);
  Caller.UsersSysVersion = GetInt16LE(Caller.UsersSysRecord, 0);
  if (RecordSize() == kLongRecord) Caller.UsersSysRecord = ReadRecord(users, kLongRecord, 1);
  ApplyRecordLayout(kRead, Caller.UsersSysRecord);
  if (RecordSize() == kLongRecord) ApplyRecordLayout(kReadLong, Caller.UsersSysRecord);
}

void WriteUsersSys(const std::string& path) {
  // The user record and PCBOARD.SYS are written ahead of USERS.SYS, so an error raised further
  // down leaves those two already updated.
  WritePcbUserRecord();

  std::string pcbsys = FindDropFile(PcBoardSysBeside(path));
  if (pcbsys.empty()) RaiseError(err::kFileNotFound, 0, "PCBOARD.SYS");
  WritePcbSysRecord(pcbsys, /*with_offset_80=*/false);

  std::string record = Caller.UsersSysRecord;
  // The record must have the length its version calls for. An empty one, as when no read came
  // first, ends here instead of being filled and written.
  if (record.size() != RecordSize()) RaiseError(err::kBadRecordNumber, 0, "USERS.SYS");
  FillRecord(kWrite, record);
  if (RecordSize() == kLongRecord) FillRecord(kWriteLong, record);
  std::string users = FindDropFile(path);
  if (users.empty()) RaiseError(err::kFileNotFound, 0, "USERS.SYS");
  WriteRecord(users, RecordSize(), 1, record);
}
