#include "exchanger/exchange_archive.h"

#include "exchanger/error_line.h"
#include "exchanger/seen_by.h"
#include "platform/error.h"
#include "platform/zip_archive.h"

void PackExchangeArchive(const std::string& archive, const std::string& seenByPath, const std::string& ufoTmpPath) {
  try {
    const DeflateOutcome seenBy = ZipAddOrReplace(archive, kSeenByName, seenByPath);
    const DeflateOutcome records = ZipAddOrReplace(archive, "UFO.TMP", ufoTmpPath);
    // Each member inflated again and compared, the blocks of the records on
    // all cores.
    if (!ZipMemberMatchesFile(archive, kSeenByName, seenByPath, seenBy) ||
        !ZipMemberMatchesFile(archive, "UFO.TMP", ufoTmpPath, records))
      RaiseError(err::kDeviceIoError, 0, archive + " does not hold what was packed into it");
  } catch (const ZipError& e) {
    RaiseArchiveError(e);
  }
}
