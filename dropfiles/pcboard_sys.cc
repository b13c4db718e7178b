// PCBOARD.SYS: one 128-byte record, with PCBOARD.DAT and the user file.
#include "dropfiles/caller_conversions.h"
#include "dropfiles/caller_record.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_record_file.h"
#include "platform/error.h"

void ReadPcBoardSys(const std::string& path, DropReadOutcome&) {
  std::string file = ExistingDropFile(path, drop_location::kPcBoardSys);
  std::string bytes = ReadFileBytes(file);
  if (bytes.size() < kPcbSysRecordSize) RaiseError(err::kInputPastEnd, 0, "PCBOARD.SYS");
  Caller.PcbSysRecord = bytes.substr(0, kPcbSysRecordSize);
  ApplyPcbSysRecord(/*full=*/true);
  // No connect speed: there is no call to serve.
  if (Caller.ConnectSpeed.empty())
    throw DropReadStop{DropReadResult::kNoConnectSpeed, 0, drop_location::kPcBoardSys, file};
  ReadPcbDat(ReplaceTail(path, 3, "DAT"));
  ReadPcbUserRecord(/*all_fields=*/true);
}

void WritePcBoardSys(const std::string& path) {
  WritePcbUserRecord();
  std::string file = FindDropFile(path);
  if (file.empty()) RaiseError(err::kFileNotFound, 0, "PCBOARD.SYS");
  WritePcbSysRecord(file, /*with_offset_80=*/true);
}
