#include "exchanger/exchange_archive.h"

#include <optional>

#include "exchanger/error_line.h"
#include "exchanger/seen_by.h"
#include "platform/error.h"
#include "platform/zip_archive.h"

void PackExchangeArchive(const std::string& archive, const std::string& seenByPath,
                         const std::string& ufoTmpPath, const DeflatedMember* records) {
  try {
    const DeflatedMember seenBy(archive, seenByPath);
    std::optional<DeflatedMember> deflated;
    if (records == nullptr) records = &deflated.emplace(archive, ufoTmpPath);
    // Both members in one write of the archive.
    ZipCreateDeflated(archive, {{kSeenByName, &seenBy}, {"UFO.TMP", records}});
    // Each member inflated again and compared, the blocks of the records on
    // all cores.
    if (!ZipMemberMatchesFile(archive, kSeenByName, seenByPath, seenBy.outcome()) ||
        !ZipMemberMatchesFile(archive, "UFO.TMP", ufoTmpPath, records->outcome()))
      RaiseError(err::kDeviceIoError, 0, archive + " does not hold what was packed into it");
  } catch (const ZipError& e) {
    RaiseArchiveError(e);
  }
}
