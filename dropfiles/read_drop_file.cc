#include "dropfiles/read_drop_file.h"

#include "dropfiles/caller_conversions.h"
#include "dropfiles/caller_record.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_notice.h"
#include "dropfiles/drop_path.h"
#include "kit/state/call_state.h"
#include "platform/ascii_case.h"
#include "platform/error.h"

namespace {

struct DropKind {
  int type;
  int location;
  void (*read)(const std::string& path);
};

bool EndsWith(const std::string& s, const char* tail) {
  std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// A DORINFO name: the last twelve characters hold "DORINFO", or the name
// part starts with it (DORINFO12.DEF for node 12 is one character longer).
bool IsDorInfo(const std::string& upper) {
  if (Right(upper, 12).find("DORINFO") != std::string::npos) return true;
  size_t slash = upper.find_last_of("/\\");
  std::string name = slash == std::string::npos ? upper : upper.substr(slash + 1);
  return name.rfind("DORINFO", 0) == 0;
}

// The endings in the order they are tried.
const DropKind* KindFor(const std::string& path) {
  static const struct {
    const char* ending;  // nullptr: the DORINFO test
    DropKind kind;
  } kKinds[] = {
      {"PCBOARD.SYS", {1, drop_location::kPcBoardSys, ReadPcBoardSys}},
      {"USERS.SYS", {2, drop_location::kUsersSys, ReadUsersSys}},
      {"DOOR.SYS", {3, drop_location::kDoorSys, ReadDoorSys}},
      {"CALLINFO.BBS", {4, drop_location::kCallInfo, ReadCallInfo}},
      {nullptr, {6, drop_location::kDorInfo, ReadDorInfo}},
      {"SFDOORS.DAT", {7, drop_location::kSfDoors, ReadSfDoors}},
      {"USERINFO.DAT", {8, drop_location::kUserInfo, ReadUserInfo}},
      {"GTUSER.BBS", {9, drop_location::kGtUser, ReadGtUser}},
      {"TRIBBS.SYS", {10, drop_location::kTriBbs, ReadTriBbs}},
      {"DOOR32.SYS", {11, drop_location::kDoor32Sys, ReadDoor32Sys}},
      {"CHAIN.TXT", {12, drop_location::kChainTxt, ReadChainTxt}},
  };
  std::string upper = UpperAscii(path);
  for (const auto& k : kKinds)
    if (k.ending ? EndsWith(upper, k.ending) : IsDorInfo(upper)) return &k.kind;
  return nullptr;
}

}  // namespace

std::string ExistingDropFile(std::string_view configured, int location) {
  std::string file = FindDropFile(configured);
  if (file.empty()) {
    ShowDropFileNotice("Error reading System File!!");
    RaiseError(err::kFileNotFound, location, std::string(configured));
  }
  return file;
}

int DropFileTypeFor(const std::string& path) {
  const DropKind* kind = KindFor(path);
  return kind ? kind->type : 0;
}

bool ReadDropFile(const std::string& path) {
  const DropKind* kind = KindFor(path);
  if (!kind) return false;
  Call.DropFilePath = path;
  Caller.DropFileType = static_cast<int16_t>(kind->type);
  try {
    kind->read(path);
  } catch (const DoorError& e) {
    // Errors of the conversions carry no location: give them the reader's.
    if (e.line() != 0) throw;
    throw DoorError(e.number(), kind->location);
  }
  Caller.DropFileType = static_cast<int16_t>(kind->type);
  return true;
}
