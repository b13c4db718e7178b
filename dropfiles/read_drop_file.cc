#include "dropfiles/read_drop_file.h"

#include "dropfiles/caller_conversions.h"
#include "dropfiles/caller_record.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "platform/ascii_case.h"
#include "platform/error.h"

namespace {

// One drop-file kind: how its name is known, its type, the location code
// its failures carry, and its reader. A new kind is one more row.
struct DropKind {
  const char* ending;  // the path's upper-cased end; nullptr: `matches` decides
  bool (*matches)(const std::string& upper);
  int type;
  int location;
  DropReader read;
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

// The kinds in the order their names are tried.
constexpr DropKind kKinds[] = {
    {"PCBOARD.SYS", nullptr, 1, drop_location::kPcBoardSys, ReadPcBoardSys},
    {"USERS.SYS", nullptr, 2, drop_location::kUsersSys, ReadUsersSys},
    {"DOOR.SYS", nullptr, 3, drop_location::kDoorSys, ReadDoorSys},
    {"CALLINFO.BBS", nullptr, 4, drop_location::kCallInfo, ReadCallInfo},
    {nullptr, IsDorInfo, 6, drop_location::kDorInfo, ReadDorInfo},
    {"SFDOORS.DAT", nullptr, 7, drop_location::kSfDoors, ReadSfDoors},
    {"USERINFO.DAT", nullptr, 8, drop_location::kUserInfo, ReadUserInfo},
    {"GTUSER.BBS", nullptr, 9, drop_location::kGtUser, ReadGtUser},
    {"TRIBBS.SYS", nullptr, 10, drop_location::kTriBbs, ReadTriBbs},
    {"DOOR32.SYS", nullptr, 11, drop_location::kDoor32Sys, ReadDoor32Sys},
    {"CHAIN.TXT", nullptr, 12, drop_location::kChainTxt, ReadChainTxt},
};

const DropKind* KindFor(const std::string& path) {
  std::string upper = UpperAscii(path);
  for (const auto& k : kKinds)
    if (k.ending ? EndsWith(upper, k.ending) : k.matches(upper)) return &k;
  return nullptr;
}

}  // namespace

std::string ExistingDropFile(std::string_view configured, int location) {
  std::string file = FindDropFile(configured);
  if (file.empty()) throw DropReadStop{DropReadResult::kNotFound, err::kFileNotFound, location,
                                       std::string(configured)};
  return file;
}

int DropFileTypeFor(const std::string& path) {
  const DropKind* kind = KindFor(path);
  return kind ? kind->type : 0;
}

DropReadOutcome ReadDropFile(const std::string& path) {
  DropReadOutcome outcome;
  const DropKind* kind = KindFor(path);
  if (!kind) {
    outcome.result = DropReadResult::kUnknownName;
    outcome.error_number = err::kBadFileName;
    outcome.file = path;
    return outcome;
  }
  Caller.DropFileType = static_cast<int16_t>(kind->type);
  try {
    kind->read(path, outcome);
  } catch (const DropReadStop& stop) {
    outcome.result = stop.result;
    outcome.error_number = stop.error_number;
    outcome.location = stop.location;
    outcome.file = stop.file;
    return outcome;
  } catch (const DoorError& e) {
    // Errors of the conversions carry no location: give them the reader's.
    outcome.result = DropReadResult::kCorrupt;
    outcome.error_number = e.number();
    outcome.location = e.line() != 0 ? e.line() : kind->location;
    outcome.file = e.file().empty() ? path : e.file();
    return outcome;
  }
  Caller.DropFileType = static_cast<int16_t>(kind->type);
  outcome.drop_file_path = path;
  return outcome;
}

const char* DropReadNotice(DropReadResult result) {
  switch (result) {
    case DropReadResult::kNotFound:
      return "Error reading System File!!";
    case DropReadResult::kCompanionTooShort:
      return "Error reading PCBOARD.SYS";
    default:
      return "";
  }
}
