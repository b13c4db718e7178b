#include "exchanger/toss.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "exchanger/address_value.h"
#include "exchanger/console.h"
#include "exchanger/error_line.h"
#include "exchanger/exchange_state.h"
#include "exchanger/find_file.h"
#include "exchanger/message_number.h"
#include "exchanger/node_list.h"
#include "exchanger/seen_batches.h"
#include "exchanger/seen_by.h"
#include "exchanger/send_job.h"
#include "exchanger/step_record.h"
#include "exchanger/toss_records.h"
#include "platform/error.h"
#include "platform/text_trim.h"
#include "platform/dos_name.h"
#include "platform/durable_file.h"
#include "platform/error.h"
#include "platform/zip_archive.h"
#include "records/record_file.h"
#include "records/records_lock.h"
#include "records/sighting_record.h"

namespace {

constexpr const char* kReceivedRecords = "UFO.TMP";
constexpr const char* kForwardSeenBy = "FWD.SEE";

void RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) RaiseErrno(errno, 0, path);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void RemoveReceivedMembers() {
  RemoveDurably({WorkFile(kSeenByName), WorkFile(kReceivedRecords), WorkFile(kForwardSeenBy)});
}

// The received archives waiting in `inboundDir`, oldest first.
std::vector<std::string> InboundArchives(const std::string& inboundDir) {
  std::vector<std::string> names;
  FileSearch search;
  for (std::string name = FindFile(search, inboundDir + "/*.UFO*"); !name.empty(); name = FindFile(search, ""))
    if (IsInboundArchiveName(name)) names.push_back(name);
  return names;
}

// Unpacks the two members into the work folder and checks SEENBY.DAT. An
// archive that cannot be used is moved into the bad folder, never deleted:
// gives the error to report for it (the run goes on with the others).
std::optional<DoorError> UnpackReceived(const std::string& inboundDir, const std::string& name) {
  const std::string archive = inboundDir + "/" + name;
  std::string problem;
  int number = 0;
  try {
    ZipExtractExpected(archive, {{kSeenByName, kMaxReceivedSeenByBytes}, {"UFO.TMP", kMaxReceivedRecordsBytes}},
                       kTossWorkDir);
    ParseSeenBy(ReadPlainFile(WorkFile(kSeenByName)));
    return std::nullopt;
  } catch (const ZipError& e) {
    if (e.kind() == ZipErrorKind::kNotFound || e.kind() == ZipErrorKind::kIo) RaiseArchiveError(e);
    problem = e.what();
    number = e.error_number();
  } catch (const DoorError& e) {
    if (e.number() == err::kInputPastEnd) {
      problem = archive + ": its " + kSeenByName + " holds fewer than four lines";
    } else if (e.number() == err::kTypeMismatch) {
      problem = archive + ": " + e.file();
    } else {
      throw;
    }
    number = e.number();
  }
  RemoveReceivedMembers();
  const std::string moved = MoveToBadFolder(inboundDir, name);
  ConsoleLine("Moved " + archive + " to " + moved + ": " + problem);
  return DoorError(number, 0, problem + "; moved to " + moved);
}

// The received records, a trailing fragment counted and zero-filled as the
// record rules count and read it.
// `bytes`: the file as this run read it already, if it did.
std::string ReceivedRecords(std::string bytes) {
  if (bytes.empty()) bytes = ReadPlainFile(WorkFile(kReceivedRecords));
  const int64_t count = static_cast<int64_t>((bytes.size() + kRecordSize / 2) / kRecordSize);
  bytes.resize(static_cast<std::size_t>(count) * kRecordSize, '\0');
  return bytes;
}

// Passes the sightings on to every node the batch has not passed yet, in an
// archive with this system's address and the batch's trail.
void ForwardReceived(StepRecord& step) {
  const BatchTrail received = ParseSeenBy(ReadPlainFile(WorkFile(kSeenByName)));
  SendPlan plan;
  plan.records = WorkFile(kReceivedRecords);
  plan.seenBy = WorkFile(kForwardSeenBy);
  plan.scratchArchive = WorkFile("FWD.ZIP");
  plan.keptArchive = WorkFile("FWD.ARC");
  plan.numberLeftOut = true;
  plan.onlyForSomeone = true;
  plan.leaveOut.insert(AddressKey(JoinAddress(received.sender)));
  for (const auto& a : received.passed) plan.leaveOut.insert(a);
  if (step.Get("send").empty() && !WorkFileExists(kForwardSeenBy)) {
    BatchTrail trail;
    trail.batch = step.Get("batch");
    trail.origin = received.batch.empty() ? AddressKey(JoinAddress(received.sender)) : received.origin;
    trail.passed = received.batch.empty() ? std::vector<std::string>{trail.origin} : received.passed;
    trail.passed.push_back(OwnAddress(Exchange.config));
    WriteFileAtomically(WorkFile(kForwardSeenBy), SeenByText(Exchange.config, trail));
  }
  PackAndSend(plan, step);
}

}  // namespace

bool IsInboundArchiveName(const std::string& name) {
  const std::string upper = UpperDosName(name);
  std::size_t at = upper.rfind(".UFO");
  if (at == std::string::npos || at == 0) return false;
  const std::string after = upper.substr(at + 4);
  if (after.empty()) return true;
  if (after.size() < 2 || after[0] != '.') return false;
  for (std::size_t i = 1; i < after.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(after[i]))) return false;
  return true;
}

std::string MoveToBadFolder(const std::string& inboundDir, const std::string& name) {
  std::string bad = FindDosName(kBadFolder, inboundDir);
  if (bad.empty()) {
    bad = inboundDir + "/" + kBadFolder;
    if (::mkdir(bad.c_str(), 0755) != 0 && errno != EEXIST) RaiseErrno(errno, 0, bad);
  }
  const std::string from = inboundDir + "/" + name;
  for (int n = 0; n < 10000; ++n) {
    const std::string to = bad + "/" + name + (n == 0 ? "" : "." + std::to_string(n));
    if (Exists(to)) continue;
    // A hard link never replaces a file that appeared meanwhile.
    if (::link(from.c_str(), to.c_str()) == 0) {
      RemoveFile(from);
      return to;
    }
    if (errno == EEXIST) continue;
    if (::rename(from.c_str(), to.c_str()) == 0) return to;
    RaiseErrno(errno, 0, from);
  }
  RaiseError(err::kFileAlreadyExists, 0, bad + " holds too many files named " + name);
}

namespace {

// Tosses, forwards and deletes the archive `step` names, from wherever the
// toss got to; `records`: the received records if this run read them already.
void FinishToss(StepRecord& step, std::string records = {}) {
  const std::string archive = Exchange.config.inboundDir + "/" + step.Get("received");
  if (step.Get("stage") == "toss") {
    TossRecords(ReceivedRecords(std::move(records)), step);
    // Before anything more is done: a later arrival of the batch is dropped.
    RecordBatchSeen(step.Get("batch"), step.Get("records"));
    step.Set("stage", "forward");
    step.Save();
  }
  if (step.Get("stage") == "forward") {
    ForwardReceived(step);
    step.Set("stage", "delete");
    step.Save();
  }
  // Only now are its sightings in UFO.DAT and on their way to the others.
  ConsoleLine("Deleting " + archive);
  RemoveDurably(archive);
  RemoveReceivedMembers();
  step.Remove();
}

// One received archive: dropped at once when its batch was tossed before,
// else tossed as a step of its own.
std::optional<DoorError> TossOne(const std::string& name) {
  const std::string& inboundDir = Exchange.config.inboundDir;
  ConsoleLine("Unzipping " + inboundDir + "/" + name);
  RemoveReceivedMembers();
  if (auto bad = UnpackReceived(inboundDir, name)) return bad;
  const BatchTrail trail = ParseSeenBy(ReadPlainFile(WorkFile(kSeenByName)));
  std::string records = ReadPlainFile(WorkFile(kReceivedRecords));
  // An old system's archive carries no id: it gets one from what it holds,
  // the same at every system it reaches directly.
  const std::string batch =
      trail.batch.empty() ? ContentBatchId(trail.sender, records) : trail.batch;
  const std::string hash = RecordsHash(records);
  if (BatchSeen(batch, hash)) {
    // Came again by another road: every sighting of it is here already.
    ConsoleLine("Deleting " + inboundDir + "/" + name + " (its sightings were tossed before)");
    RemoveDurably(inboundDir + "/" + name);
    RemoveReceivedMembers();
    return std::nullopt;
  }
  StepRecord step(WorkFile(kInboundStep));
  step.Set("received", name);
  step.Set("batch", batch);
  step.Set("records", hash);
  step.Set("stage", "toss");
  step.Save();
  FinishToss(step, std::move(records));
  return std::nullopt;
}

}  // namespace

void TossInbound() {
  const std::string& inboundDir = Exchange.config.inboundDir;
  ConsoleLine("Searching " + inboundDir + " for *.UFO...");
  StepRecord step(WorkFile(kInboundStep));
  if (step.Load()) {
    ConsoleLine("Finishing the last run's toss of " + inboundDir + "/" + step.Get("received"));
    if (step.Get("records").empty())  // begun by a version that kept no hash
      step.Set("records", RecordsFileHash(WorkFile(kReceivedRecords)));
    FinishToss(step);
  }
  // Every archive waiting, oldest first; what arrives meanwhile waits for
  // the next run, so a run always ends. A bad one is moved aside and
  // reported once the others are in.
  std::optional<DoorError> firstBad;
  for (const std::string& name : InboundArchives(inboundDir)) {
    if (FindDosName(name, inboundDir).empty()) continue;
    if (auto bad = TossOne(name); bad && !firstBad) firstBad = bad;
  }
  if (firstBad) throw *firstBad;
}
