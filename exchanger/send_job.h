#pragma once
// Packing one archive and writing its file-attach messages, as steps that a
// killed run's successor finishes: the archive is made under a private name
// in the work folder, kept there until the job is done, and put into the
// door's directory whole; before each message the step
// record names the node and the message number, and each message is staged
// under a name no tosser reads before it is published under its number, so
// a message a tosser may already have taken is never written twice and an
// archive once packed is always attached.
#include <set>
#include <string>

#include "exchanger/step_record.h"

class DeflatedMember;

// How a job's staged message in the netmail folder ends: spared by the
// clean-up of killed runs' scratch, since its step record relies on it.
inline constexpr const char* kStagedMessageEnd = ".stage";

struct SendPlan {
  std::string records;                // the UFO.TMP member's source
  std::string seenBy;                 // the SEENBY.DAT member's source
  std::string scratchArchive;         // where it is packed before its rename
  std::string keptArchive;            // the job's own copy until every node has its message
  std::set<std::string> leaveOut;     // addresses (AddressKey) not sent to
  bool numberLeftOut = false;         // a left-out node still takes a message number
  bool onlyForSomeone = false;        // nothing is packed when no node is to get it
  // The UFO.TMP member deflated already by this run, or null.
  const DeflatedMember* packedRecords = nullptr;
};

// Runs the steps `step` has not done yet (its key "send": "" to start, then
// "pack", "mail", "done"; while mailing "node", "message", "attach" and
// "message_stage": "writing", then "staged"); saves `step` after each. Gives the archive's name,
// or "" when no node was to be sent to (then nothing is packed).
std::string PackAndSend(const SendPlan& plan, StepRecord& step);
