#include "exchanger/archive_name.h"

#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/dos_name.h"

std::string ArchiveName(const DateTime& t) {
  char name[32];
  std::snprintf(name, sizeof name, "%02d%02d%02d%02d.UFO", t.month % 100, t.day % 100, t.second % 100,
                t.minute % 100);
  return name;
}

std::string ArchiveName() { return ArchiveName(Now()); }

namespace {

bool Taken(const std::string& name, const ReservedName& reserved) {
  return !FindDosName(name).empty() || (reserved && reserved(name));
}

}  // namespace

std::string FreeArchiveName(const ReservedName& reserved) {
  const std::string name = ArchiveName();
  // Taken (an archive of this second, or a further name of an earlier pack):
  // the following free second's name, without waiting for the clock.
  return Taken(name, reserved) ? FreeArchiveNameAfter(name, reserved) : name;
}

std::string FreeArchiveNameAfter(const std::string& name, const ReservedName& reserved) {
  const std::string day = name.substr(0, 4);
  int second = std::stoi(name.substr(4, 2)) % 60, minute = std::stoi(name.substr(6, 2)) % 60;
  for (int step = 1; step < 3600; ++step) {
    if (++second == 60) {
      second = 0;
      minute = (minute + 1) % 60;
    }
    char next[32];
    std::snprintf(next, sizeof next, "%s%02d%02d.UFO", day.c_str(), second, minute);
    if (!Taken(next, reserved)) return next;
  }
  RaiseError(err::kFileAlreadyExists, 0, "every archive name of the hour is taken");
}
