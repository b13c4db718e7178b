#include "exchanger/toss.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "exchanger/archive_name.h"
#include "exchanger/console.h"
#include "exchanger/error_line.h"
#include "exchanger/exchange_state.h"
#include "exchanger/find_file.h"
#include "exchanger/message_number.h"
#include "exchanger/netmail.h"
#include "exchanger/node_list.h"
#include "exchanger/outbound.h"
#include "exchanger/seen_by.h"
#include "platform/error.h"
#include "platform/text_trim.h"
#include "platform/dos_name.h"
#include "platform/zip_archive.h"
#include "records/record_file.h"

namespace {

std::string WorkFile(const char* name) { return std::string(kTossWorkDir) + "/" + name; }

void RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) RaiseErrno(errno, 0, path);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// An empty work folder. What an interrupted run left in it was appended to
// UFO.DAT already (its archive was deleted only after that).
void PrepareWorkDir() {
  if (::mkdir(kTossWorkDir, 0755) != 0 && errno != EEXIST) RaiseErrno(errno, 0, kTossWorkDir);
  RemoveFile(WorkFile(kSeenByName));
  RemoveFile(WorkFile("UFO.TMP"));
}

// The oldest received archive in `inboundDir`, or "".
std::string FirstInboundArchive(const std::string& inboundDir) {
  for (std::string name = FindFile(inboundDir + "/*.UFO*"); !name.empty(); name = FindFile(""))
    if (IsInboundArchiveName(name)) return name;
  return "";
}

// Unpacks the two members into the work folder and checks SEENBY.DAT. An
// archive that cannot be used is moved into the bad folder, never deleted.
void UnpackReceived(const std::string& inboundDir, const std::string& name) {
  const std::string archive = inboundDir + "/" + name;
  std::string problem;
  int number = 0;
  try {
    ZipExtractExpected(archive, {{kSeenByName, kMaxReceivedSeenByBytes}, {"UFO.TMP", kMaxReceivedRecordsBytes}},
                       kTossWorkDir);
    ReadSenderAddress(WorkFile(kSeenByName));
    return;
  } catch (const ZipError& e) {
    if (e.kind() == ZipErrorKind::kNotFound || e.kind() == ZipErrorKind::kIo) RaiseArchiveError(e);
    problem = e.what();
    number = e.error_number();
  } catch (const DoorError& e) {
    if (e.number() != err::kInputPastEnd) throw;
    problem = archive + ": its " + kSeenByName + " holds fewer than four lines";
    number = e.number();
  }
  RemoveFile(WorkFile(kSeenByName));
  RemoveFile(WorkFile("UFO.TMP"));
  const std::string moved = MoveToBadFolder(inboundDir, name);
  RaiseError(number, 0, problem + "; moved to " + moved);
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

void TossInbound() {
  const std::string& inboundDir = Exchange.config.inboundDir;
  PrintLine("Searching " + inboundDir + " for *.UFO...");
  const std::string name = FirstInboundArchive(inboundDir);
  if (name.empty()) return;
  const std::string archive = inboundDir + "/" + name;
  PrintLine("Unzipping " + archive);
  PrepareWorkDir();
  UnpackReceived(inboundDir, name);
  // Each append takes the records lock for itself: a door saving a sighting
  // meanwhile waits for one record, not for the whole archive.
  ForEachRecord(WorkFile("UFO.TMP"), [](int32_t k, const SightingRecord& record) {
    AppendRecord("UFO.DAT", record);
    PrintLine(" Tossing Sighting #  " + std::to_string(k) + " into main Database.");
    return true;
  });
  // Only now is every sighting of it in UFO.DAT.
  PrintLine("Deleting " + archive);
  RemoveFile(archive);
  ForwardInbound();
}

void ForwardInbound() {
  const std::string archive = FreeArchiveName();
  const std::string seenBy = WorkFile(kSeenByName);
  const std::string records = WorkFile("UFO.TMP");
  const NodeEntry sender = ReadSenderAddress(seenBy);
  RemoveFile(seenBy);
  AppendSeenBy(seenBy, Exchange.config);

  const NodeList list = ReadNodeList();
  const std::string senderText = std::string(TrimRight(JoinAddress(sender)));
  bool packed = false;
  for (const NodeEntry& entry : list.entries) {
    if (TrimRight(JoinAddress(entry)) != senderText) {
      // The same two members for every message: packed once, before the first.
      if (!packed) PackExchangeArchive(archive, seenBy, records);
      packed = true;
      PrintLine("Writing NetMsg # " + std::to_string(Exchange.messageNumber));
      PrintLine("Sending " + archive + " " + JoinAddress(entry));
      WriteNetmail(Exchange.config, entry, archive, Exchange.messageNumber);
    }
    Exchange.messageNumber = AdvanceMessageNumber(Exchange.messageNumber);
  }
  if (list.endsInsideGroup) RaiseNodeListEnded();
  RemoveFile(seenBy);
  RemoveFile(records);
  ::rmdir(kTossWorkDir);
}
