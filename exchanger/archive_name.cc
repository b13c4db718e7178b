#include "exchanger/archive_name.h"

#include <cstdio>

#include "platform/error.h"
#include "platform/dos_name.h"

namespace {
// Names repeat every hour, so a full hour of waiting means every name is taken.
constexpr int kMostSecondsToWait = 3600;
}  // namespace

std::string ArchiveName(const DateTime& t) {
  char name[32];
  std::snprintf(name, sizeof name, "%02d%02d%02d%02d.UFO", t.month % 100, t.day % 100, t.second % 100,
                t.minute % 100);
  return name;
}

std::string ArchiveName() { return ArchiveName(Now()); }

std::string FreeArchiveName() {
  for (int waited = 0; waited <= kMostSecondsToWait; ++waited) {
    std::string name = ArchiveName();
    if (FindDosName(name).empty()) return name;
    SleepMilliseconds(1000 - Now().millisecond);
  }
  RaiseError(err::kFileAlreadyExists, 0, "every archive name of the hour is taken");
}
