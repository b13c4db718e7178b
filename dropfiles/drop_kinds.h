#pragma once
// The readers and writers of the drop-file kinds, and what they share.
// ReadDropFile and WriteDropFile pick among them.
#include <string>
#include <string_view>

#include "dropfiles/drop_read_outcome.h"

// Location codes the readers report their errors with.
namespace drop_location {
constexpr int kCallInfo = 20;
constexpr int kDoorSys = 30;
constexpr int kDorInfo = 40;
constexpr int kGtUser = 45;
constexpr int kPcBoardSys = 50;
constexpr int kUsersSys = 60;
constexpr int kTriBbs = 73;
constexpr int kUserInfo = 75;
constexpr int kSfDoors = 120;
constexpr int kDoor32Sys = 32;
constexpr int kChainTxt = 130;
}  // namespace drop_location

// A reader stops short of a filled record without a run-time error of its
// own (a missing file, a PCBoard call without a connect speed): ReadDropFile
// turns it into the outcome.
struct DropReadStop {
  DropReadResult result;
  int error_number;
  int location;
  std::string file;
};

// The existing file the configured path names. When there is none, the
// read stops as not found, with error 53 at `location`.
std::string ExistingDropFile(std::string_view configured, int location);

// Each reader takes the configured path and notes in `learned` what the call
// learns besides the caller's fields; each writer writes back to the path.
using DropReader = void (*)(const std::string& path, DropReadOutcome& learned);
void ReadDoorSys(const std::string& path, DropReadOutcome& learned);
void WriteDoorSys(const std::string& path);
void ReadCallInfo(const std::string& path, DropReadOutcome& learned);
void WriteCallInfo(const std::string& path);
void ReadDorInfo(const std::string& path, DropReadOutcome& learned);
void WriteDorInfo(const std::string& path);
void ReadSfDoors(const std::string& path, DropReadOutcome& learned);
void WriteSfDoors(const std::string& path);
void ReadTriBbs(const std::string& path, DropReadOutcome& learned);
void WriteTriBbs(const std::string& path);
void ReadUserInfo(const std::string& path, DropReadOutcome& learned);
void WriteUserInfo(const std::string& path);
void ReadDoor32Sys(const std::string& path, DropReadOutcome& learned);
void WriteDoor32Sys(const std::string& path);
void ReadChainTxt(const std::string& path, DropReadOutcome& learned);
void WriteChainTxt(const std::string& path);
void ReadGtUser(const std::string& path, DropReadOutcome& learned);
void ReadPcBoardSys(const std::string& path, DropReadOutcome& learned);
void WritePcBoardSys(const std::string& path);
void ReadUsersSys(const std::string& path, DropReadOutcome& learned);
void WriteUsersSys(const std::string& path);

// The PCBoard pieces both PCBoard kinds use (pcboard_files.cc).
// PCBOARD.DAT: UsersFilePath from line 29, the "X" sysop flag from line 78.
void ReadPcbDat(const std::string& default_path);
// The caller's 400-byte record of the user file into PcbUserRecord, and
// its fields (all of them for PCBOARD.SYS, only the dates for USERS.SYS).
void ReadPcbUserRecord(bool all_fields);
// PcbUserRecord with the call's fields back into the user file.
void WritePcbUserRecord();
// PCBOARD.SYS's 128-byte record: fields in, and back out (both kinds).
// `full` takes the password, minutes used and user name too (PCBOARD.SYS).
void ApplyPcbSysRecord(bool full);
void WritePcbSysRecord(const std::string& file, bool with_offset_80);
