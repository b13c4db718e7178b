#include "exchanger/exchange_archive.h"

#include "exchanger/error_line.h"
#include "exchanger/seen_by.h"
#include "platform/error.h"
#include "platform/zip_archive.h"

void PackExchangeArchive(const std::string& archive, const std::string& seenByPath, const std::string& ufoTmpPath) {
  try {
    ZipAddOrReplace(archive, kSeenByName, seenByPath);
    ZipAddOrReplace(archive, "UFO.TMP", ufoTmpPath);
    if (!ZipMemberMatchesFile(archive, kSeenByName, seenByPath) ||
        !ZipMemberMatchesFile(archive, "UFO.TMP", ufoTmpPath))
      RaiseError(err::kDeviceIoError, 0, archive + " does not hold what was packed into it");
  } catch (const ZipError& e) {
    RaiseArchiveError(e);
  }
}
