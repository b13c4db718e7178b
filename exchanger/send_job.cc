#include "exchanger/send_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "exchanger/address_value.h"
#include "exchanger/archive_name.h"
#include "exchanger/console.h"
#include "exchanger/error_line.h"
#include "exchanger/exchange_archive.h"
#include "exchanger/exchange_state.h"
#include "exchanger/message_number.h"
#include "exchanger/netmail.h"
#include "exchanger/node_list.h"
#include "exchanger/seen_by.h"
#include "exchanger/work_folder.h"
#include "platform/dos_name.h"
#include "platform/durable_file.h"
#include "platform/error.h"

namespace {

// A name an unfinished job of either kind has chosen, whether or not it is
// on disk yet: a new name must never be one of them.
bool ReservedByAJob(const std::string& name) {
  for (const char* job : {kOutboundStep, kInboundStep}) {
    StepRecord record(WorkFile(job));
    if (record.Load() && (record.Get("archive") == name || record.Get("attach") == name)) return true;
  }
  return false;
}

bool LeftOut(const SendPlan& plan, const NodeEntry& entry) {
  return plan.leaveOut.count(AddressKey(JoinAddress(entry))) > 0;
}

// Messages this run will write, counted before anything is packed.
int MessagesNeeded(const SendPlan& plan, const NodeList& list) {
  int n = 0;
  for (const NodeEntry& e : list.entries)
    if (plan.numberLeftOut || !LeftOut(plan, e)) ++n;
  return n;
}

void RequireNumbers(int needed) {
  if (needed <= 0) return;
  if (static_cast<int>(Exchange.messageNumber) + needed - 1 > 32767)
    RaiseError(err::kOverflow, 0,
               "the netmail folder " + Exchange.config.netmailDir + " holds messages numbered up to " +
                   std::to_string(Exchange.messageNumber - 1) + ", too high for " + std::to_string(needed) +
                   " more below 32768; nothing was packed (see the README: renumbering the netmail folder)");
}

// The message already written for this node in the run that was killed.
bool MessageWritten(int number, const std::string& archive) {
  const std::string text = ReadPlainFile(Exchange.config.netmailDir + "/" + std::to_string(number) + ".msg");
  if (text.size() < kStoredMessageHeaderSize) return false;
  std::string subject = text.substr(72, kSubjectFieldSize);
  subject.erase(std::min(subject.find('\0'), subject.size()));
  return subject == AttachedPath(Exchange.config.doorDir, archive).substr(0, kSubjectFieldSize);
}

// A member's source must be our own plain file, never a link planted there.
void RequirePlainFile(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) RaiseErrno(errno, 0, path);
  if (!S_ISREG(st.st_mode))
    RaiseError(err::kBadFileName, 0, path + " is not a plain file (a link?); nothing was done: remove it");
}

// The archive under the name attached to one further node: a hard link, so
// the members are the same bytes and take no more room. A name already there
// must be that link (made before a kill), never another file.
void LinkForNode(const std::string& archive, const std::string& name) {
  struct stat packed, there;
  if (::stat(archive.c_str(), &packed) != 0) RaiseErrno(errno, 0, archive);
  if (::lstat(name.c_str(), &there) == 0) {
    if (S_ISREG(there.st_mode) && there.st_dev == packed.st_dev && there.st_ino == packed.st_ino) return;
    RaiseError(err::kFileAlreadyExists, 0, name + " is not the archive " + archive + "; nothing was sent: remove it");
  }
  if (::link(archive.c_str(), name.c_str()) != 0) RaiseErrno(errno, 0, name);
  SyncFolder(".");
}

void Pack(const SendPlan& plan, const std::string& archive) {
  if (!FindDosName(archive).empty()) return;  // renamed into place whole: done
  RequirePlainFile(plan.records);
  RequirePlainFile(plan.seenBy);
  ::unlink(plan.scratchArchive.c_str());
  PackExchangeArchive(plan.scratchArchive, plan.seenBy, plan.records);
  SyncFile(plan.scratchArchive);
  if (::link(plan.scratchArchive.c_str(), archive.c_str()) != 0) RaiseErrno(errno, 0, archive);
  SyncFolder(".");
  RemoveDurably(plan.scratchArchive);
}

}  // namespace

std::string PackAndSend(const SendPlan& plan, StepRecord& step) {
  if (step.Get("send").empty()) {
    // node.dat is read again for the messages; a missing one stops the run
    // there, with the archive packed and waiting to be attached.
    const std::string nodes = FindDosName("node.dat");
    if (!nodes.empty()) {
      const NodeList list = ReadNodeList();
      const int needed = MessagesNeeded(plan, list);
      RequireNumbers(needed);
      int toSend = 0;
      for (const NodeEntry& e : list.entries) toSend += LeftOut(plan, e) ? 0 : 1;
      if (toSend == 0 && plan.onlyForSomeone) {
        for (const NodeEntry& e : list.entries) {
          (void)e;
          if (plan.numberLeftOut) Exchange.messageNumber = AdvanceMessageNumber(Exchange.messageNumber);
        }
        if (list.endsInsideGroup) RaiseNodeListEnded();
        step.Set("send", "done");
        step.Save();
        return "";
      }
    }
    step.Set("archive", FreeArchiveName(ReservedByAJob));
    step.Set("send", "pack");
    step.Save();
  }
  const std::string archive = step.Get("archive");
  if (step.Get("send") == "pack") {
    Pack(plan, archive);
    step.Set("send", "mail");
    step.Set("node", 0);
    step.Erase("message");
    step.Erase("attach");
    step.Save();
  }
  if (step.Get("send") == "mail") {
    const NodeList list = ReadNodeList();
    auto index = static_cast<std::size_t>(step.Number("node"));
    // The message the killed run was writing: written if it is there.
    if (!step.Get("message").empty() && index < list.entries.size() &&
        MessageWritten(static_cast<int>(step.Number("message")),
                       step.Get("attach").empty() ? archive : step.Get("attach")))
      ++index;
    // The first node sent to gets the packed name, each further one a name
    // of its own for the same archive: a tosser copies an attached file once
    // into its outbound for every message attaching it, and the mailer
    // deletes that copy after the first node has it (as a mailer acting on
    // KFS deletes the file itself), so a shared name reaches one node only.
    std::size_t first = 0;
    while (first < list.entries.size() && LeftOut(plan, list.entries[first])) ++first;
    for (; index < list.entries.size(); ++index) {
      const NodeEntry& entry = list.entries[index];
      if (LeftOut(plan, entry)) {
        if (plan.numberLeftOut) Exchange.messageNumber = AdvanceMessageNumber(Exchange.messageNumber);
        continue;
      }
      std::string attach = archive;
      if (index != first) {
        const bool chosen = !step.Get("message").empty() && static_cast<std::size_t>(step.Number("node")) == index &&
                            !step.Get("attach").empty() && step.Get("attach") != archive;
        attach = chosen ? step.Get("attach") : FreeArchiveNameAfter(archive, ReservedByAJob);
      }
      step.Set("node", static_cast<long long>(index));
      step.Set("message", Exchange.messageNumber);
      step.Set("attach", attach);
      step.Save();
      if (attach != archive) LinkForNode(archive, attach);
      ConsoleLine("Writing NetMsg # " + std::to_string(Exchange.messageNumber));
      ConsoleLine("Sending " + attach + " " + JoinAddress(entry));
      WriteNetmail(Exchange.config, entry, attach, Exchange.messageNumber);
      Exchange.messageNumber = AdvanceMessageNumber(Exchange.messageNumber);
    }
    if (list.endsInsideGroup) RaiseNodeListEnded();
    step.Set("send", "done");
    step.Erase("message");
    step.Erase("attach");
    step.Save();
  }
  return archive;
}
