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
    // Each member's blocks were inflated again as they were made; the
    // archive must hold those very bytes.
    if (!ZipMemberHoldsStream(archive, kSeenByName, seenBy) ||
        !ZipMemberHoldsStream(archive, "UFO.TMP", *records))
      RaiseError(err::kDeviceIoError, 0, archive + " does not hold what was packed into it");
  } catch (const ZipError& e) {
    RaiseArchiveError(e);
  }
}
