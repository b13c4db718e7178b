#include "exchanger/outbound.h"

#include <unistd.h>

#include <cerrno>

#include "exchanger/archive_name.h"
#include "exchanger/console.h"
#include "exchanger/error_line.h"
#include "exchanger/exchange_state.h"
#include "exchanger/message_number.h"
#include "exchanger/netmail.h"
#include "exchanger/node_list.h"
#include "exchanger/seen_by.h"
#include "platform/error.h"
#include "platform/dos_name.h"
#include "platform/zip_archive.h"
#include "records/records_lock.h"

namespace {

void RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) RaiseErrno(errno, 0, path);
}

// Packs ufo.tmp while no door can append to it, and deletes it only once the
// archive verifiably holds all of it.
void PackOutbound(const std::string& archive, const std::string& ufoTmp) {
  SetColour(3);
  const std::string seenBy = ResolveDosName(kSeenByName);
  AppendSeenBy(seenBy, Exchange.config);
  try {
    PackExchangeArchive(archive, seenBy, ufoTmp);
  } catch (...) {
    // A half-made archive attached to nothing would only confuse; ufo.tmp stays.
    ::unlink(archive.c_str());
    throw;
  }
  RemoveFile(seenBy);
  RemoveFile(ufoTmp);
}

}  // namespace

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

void SendArchive(const std::string& archiveName) {
  const NodeList list = ReadNodeList();
  for (const NodeEntry& entry : list.entries) {
    PrintLine("Writing NetMsg # " + std::to_string(Exchange.messageNumber));
    PrintLine("Sending " + archiveName + " " + JoinAddress(entry));
    WriteNetmail(Exchange.config, entry, archiveName, Exchange.messageNumber);
    Exchange.messageNumber = AdvanceMessageNumber(Exchange.messageNumber);
  }
  if (list.endsInsideGroup) RaiseNodeListEnded();
}

void PackAndSendOutbound() {
  PrintLine("Searching " + Exchange.config.doorDir + " for ufo.tmp...");
  if (FindDosName("ufo.tmp").empty()) return;
  // The name may take a wait for the clock; doors must not wait with it.
  const std::string archive = FreeArchiveName();
  {
    RecordsLock lock(".");
    // Only an exchanger run takes ufo.tmp away, so it is still there.
    const std::string ufoTmp = FindDosName("ufo.tmp");
    if (ufoTmp.empty()) return;
    // A DOS directory search reports the name in upper case, however the
    // file happens to be spelt on this disk.
    PrintLine("UFO.TMP");
    PackOutbound(archive, ufoTmp);
  }
  SendArchive(archive);
}
