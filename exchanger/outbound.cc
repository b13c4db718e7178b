#include "exchanger/outbound.h"

#include <cstdio>
#include <future>
#include <optional>

#include "exchanger/console.h"
#include "exchanger/error_line.h"
#include "exchanger/exchange_state.h"
#include "exchanger/message_number.h"
#include "exchanger/netmail.h"
#include "exchanger/node_list.h"
#include "exchanger/seen_batches.h"
#include "exchanger/seen_by.h"
#include "exchanger/send_job.h"
#include "exchanger/step_record.h"
#include "exchanger/work_folder.h"
#include "platform/dos_name.h"
#include "platform/durable_file.h"
#include "platform/error.h"
#include "platform/quiet_thread.h"
#include "platform/zip_archive.h"
#include "records/records_lock.h"

namespace {

// The sightings taken from ufo.tmp, their SEENBY.DAT and the step record,
// until every node has its message.
constexpr const char* kTakenRecords = "OUT.TMP";
constexpr const char* kTakenSeenBy = "OUT.SEE";

SendPlan OutboundPlan() {
  SendPlan plan;
  plan.records = WorkFile(kTakenRecords);
  plan.seenBy = WorkFile(kTakenSeenBy);
  plan.scratchArchive = WorkFile("OUT.ZIP");
  plan.keptArchive = WorkFile("OUT.ARC");
  return plan;
}

// Packs and sends what was taken from ufo.tmp, from wherever it got to, then
// lets it go.
void SendTaken(StepRecord& step) {
  SendPlan plan = OutboundPlan();
  std::optional<DeflatedMember> records;
  if (step.Get("batch").empty()) {
    // A new batch: it carries an id that brings it to every node once.
    BatchTrail trail;
    trail.origin = OwnAddress(Exchange.config);
    trail.batch = NewBatchId(Exchange.config);
    trail.passed = {trail.origin};
    // The records are hashed on one thread while the others deflate them
    // for the pack: the same file, read once from the disk. The stream
    // waits in an unnamed file that goes with the run, so a killed run
    // leaves nothing to undo.
    std::future<std::string> hash = QuietAsync([&plan] { return RecordsFileHash(plan.records); });
    try {
      plan.packedRecords = &records.emplace(plan.scratchArchive, plan.records);
    } catch (const ZipError& e) {
      RaiseArchiveError(e);
    }
    RecordBatchSeen(trail.batch, hash.get());
    WriteFileAtomically(WorkFile(kTakenSeenBy), SeenByText(Exchange.config, trail));
    step.Set("batch", trail.batch);
    step.Save();
  }
  PackAndSend(plan, step);
  // Both gone for good before the step record: taken records left without
  // it would be packed again, as a new batch.
  RemoveDurably({WorkFile(kTakenRecords), WorkFile(kTakenSeenBy)});
  step.Remove();
}

// Takes ufo.tmp away from the doors in one rename under the records lock:
// they start a new one with their next sighting and never wait for the pack.
bool TakeUfoTmp() {
  RecordsLock lock(".");
  const std::string ufoTmp = FindDosName("ufo.tmp");
  if (ufoTmp.empty()) return false;
  if (std::rename(ufoTmp.c_str(), WorkFile(kTakenRecords).c_str()) != 0) RaiseErrno(errno, 0, ufoTmp);
  SyncFolder(kTossWorkDir);
  SyncFolder(".");
  return true;
}

}  // namespace

void SendArchive(const std::string& archiveName) {
  const NodeList list = ReadNodeList();
  for (const NodeEntry& entry : list.entries) {
    ConsoleLine("Writing NetMsg # " + std::to_string(Exchange.messageNumber));
    ConsoleLine("Sending " + archiveName + " " + JoinAddress(entry));
    WriteNetmail(Exchange.config, entry, archiveName, Exchange.messageNumber);
    Exchange.messageNumber =
        AdvanceMessageNumber(Exchange.config.netmailDir, Exchange.messageNumber);
  }
  if (list.endsInsideGroup) RaiseNodeListEnded();
}

void PackAndSendOutbound() {
  ConsoleLine("Searching " + Exchange.config.doorDir + " for ufo.tmp...");
  StepRecord step(WorkFile(kOutboundStep));
  if (step.Load()) {
    ConsoleLine("Finishing the last run's sending of the sightings it took from UFO.TMP");
    SendTaken(step);
  } else if (WorkFileExists(kTakenRecords)) {
    ConsoleLine("Packing the sightings the last run took from UFO.TMP");
    SendTaken(step);
  }
  if (FindDosName("ufo.tmp").empty()) return;
  if (!TakeUfoTmp()) return;
  // A DOS directory search reports the name in upper case, however the
  // file happens to be spelt on this disk.
  ConsoleLine("UFO.TMP");
  SendTaken(step);
}
