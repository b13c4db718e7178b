#include "exchanger/send_job.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "exchanger/address_value.h"
#include "exchanger/archive_name.h"
#include "exchanger/console.h"
#include "exchanger/error_line.h"
#include "exchanger/exchange_archive.h"
#include "exchanger/exchange_state.h"
#include "exchanger/file_moves.h"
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
  if (static_cast<int>(Exchange.messageNumber) + needed - 1 <= 32767) return;
  const int free = FreeMessageNumbers(Exchange.config.netmailDir);
  if (free < needed)
    RaiseError(err::kOverflow, 0,
               "the netmail folder " + Exchange.config.netmailDir + " has " + std::to_string(free) +
                   " message numbers left, too few for " + std::to_string(needed) +
                   " more; nothing was packed (see man zarkpost: clearing received netmail)");
}

// The message already written for this node by a run of the version before
// staged messages, which left no stage in its step record.
bool MessageWritten(int number, const std::string& archive) {
  const std::string text =
      ReadPlainFile(MessagePath(Exchange.config.netmailDir, static_cast<int16_t>(number)));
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
// the members are the same bytes and take no more room, or a copy where the
// file system has no hard links. Made from the job's own copy in the work
// folder, which no mailer sees: a mailer acting on KFS may have deleted the
// packed name after sending it to the first node. A name already there must
// be that link or copy (made before a kill), never another file.
void LinkForNode(const std::string& kept, const std::string& name) {
  struct stat there;
  if (::lstat(name.c_str(), &there) == 0) {
    if (S_ISREG(there.st_mode) && SameFileBytes(kept, name)) return;
    RaiseError(err::kFileAlreadyExists, 0,
               name + " is not the archive " + kept + "; nothing was sent: remove it");
  }
  if (!LinkOrCopyUnlessThere(kept, name))
    RaiseError(err::kFileAlreadyExists, 0,
               name + " appeared while it was being made; nothing was sent");
}

// The archive packed into the work folder, kept there as the job's own copy
// until every node has its message, and put into the door's directory under
// its name (a hard link, or a copy where there are none).
void Pack(const SendPlan& plan, const std::string& archive) {
  struct stat st;
  const bool kept = ::lstat(plan.keptArchive.c_str(), &st) == 0;
  if (!kept && !FindDosName(archive).empty()) return;  // placed by an older version: done
  if (!kept) {
    RequirePlainFile(plan.records);
    RequirePlainFile(plan.seenBy);
    ::unlink(plan.scratchArchive.c_str());
    PackExchangeArchive(plan.scratchArchive, plan.seenBy, plan.records, plan.packedRecords);
    SyncFile(plan.scratchArchive);
    if (::rename(plan.scratchArchive.c_str(), plan.keptArchive.c_str()) != 0)
      RaiseErrno(errno, 0, plan.keptArchive);
    SyncFolder(FolderOf(plan.keptArchive));
  }
  if (FindDosName(archive).empty()) LinkForNode(plan.keptArchive, archive);
}

// Where further names are made from: the job's own copy, or the packed
// name where a job of an older version kept none.
std::string KeptOrPacked(const SendPlan& plan, const std::string& archive) {
  struct stat st;
  return ::lstat(plan.keptArchive.c_str(), &st) == 0 ? plan.keptArchive : archive;
}

// The step record's own staging name for its messages.
std::string StagedMessage(const StepRecord& step) {
  std::string job = step.path();
  job = job.substr(job.find_last_of('/') + 1);
  return Exchange.config.netmailDir + "/.zarkpost-" + job + kStagedMessageEnd;
}

// Publishes the staged message under the recorded number, or the next free
// one when another program took that number meanwhile; a stage that is gone
// was published before a kill. Leaves the number past the one used.
void PublishStaged(StepRecord& step) {
  const std::string staged = StagedMessage(step);
  auto number = static_cast<int16_t>(step.Number("message"));
  struct stat st;
  if (::lstat(staged.c_str(), &st) == 0) {
    for (;;) {
      RequireMessageNumber(Exchange.config.netmailDir, number);
      if (PublishNetmail(staged, Exchange.config.netmailDir, number)) break;
      number = AdvanceMessageNumber(Exchange.config.netmailDir, number);
      step.Set("message", number);
      step.Save();
    }
  }
  Exchange.messageNumber = AdvanceMessageNumber(Exchange.config.netmailDir, number);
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
          if (plan.numberLeftOut)
            Exchange.messageNumber =
                AdvanceMessageNumber(Exchange.config.netmailDir, Exchange.messageNumber);
        }
        if (list.endsInsideGroup) RaiseNodeListEnded();
        step.Set("send", "done");
        step.Save();
        return "";
      }
    }
    step.Set("archive", NextArchiveName(OwnAddress(Exchange.config), ReservedByAJob));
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
    step.Erase("message_stage");
    step.Save();
  }
  if (step.Get("send") == "mail") {
    const NodeList list = ReadNodeList();
    auto index = static_cast<std::size_t>(step.Number("node"));
    // The message the killed run was writing. Staged whole: published, or
    // published now (never written again once a tosser may have taken it).
    // Still being staged: written again from the start, under a number
    // chosen now.
    if (!step.Get("message").empty() && index < list.entries.size()) {
      if (step.Get("message_stage") == "staged") {
        PublishStaged(step);
        ++index;
      } else if (step.Get("message_stage").empty() &&
                 MessageWritten(static_cast<int>(step.Number("message")),
                                step.Get("attach").empty() ? archive : step.Get("attach"))) {
        ++index;
      }
    }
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
        if (plan.numberLeftOut)
          Exchange.messageNumber =
              AdvanceMessageNumber(Exchange.config.netmailDir, Exchange.messageNumber);
        continue;
      }
      std::string attach = archive;
      if (index != first) {
        const bool chosen = !step.Get("message").empty() && static_cast<std::size_t>(step.Number("node")) == index &&
                            !step.Get("attach").empty() && step.Get("attach") != archive;
        attach = chosen ? step.Get("attach")
                        : NextArchiveName(OwnAddress(Exchange.config), ReservedByAJob);
      }
      RequireMessageNumber(Exchange.config.netmailDir, Exchange.messageNumber);
      step.Set("node", static_cast<long long>(index));
      step.Set("message", Exchange.messageNumber);
      step.Set("attach", attach);
      step.Set("message_stage", "writing");
      step.Save();
      if (attach != archive) LinkForNode(KeptOrPacked(plan, archive), attach);
      ConsoleLine("Writing NetMsg # " + std::to_string(Exchange.messageNumber));
      ConsoleLine("Sending " + attach + " " + JoinAddress(entry));
      StageNetmail(Exchange.config, entry, attach, StagedMessage(step));
      step.Set("message_stage", "staged");
      step.Save();
      PublishStaged(step);
    }
    if (list.endsInsideGroup) RaiseNodeListEnded();
    RemoveDurably(plan.keptArchive);
    step.Set("send", "done");
    step.Erase("message");
    step.Erase("attach");
    step.Erase("message_stage");
    step.Save();
  }
  return archive;
}
