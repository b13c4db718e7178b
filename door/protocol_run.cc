#include "door/protocol_run.h"

#include <unistd.h>

#include <cerrno>

#include "door/print_text.h"
#include "dropfiles/caller_record.h"
#include "kit/input/carrier_lost.h"
#include "kit/input/program_relay.h"
#include "kit/input/quiet_line.h"
#include "kit/input/time_check.h"
#include "kit/line/remote.h"
#include "kit/output/exit_door.h"
#include "kit/output/kit_clock.h"
#include "kit/output/report_error.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/sysop_terminal.h"
#include "kit/state/call_state.h"
#include "platform/ascii_case.h"
#include "platform/dos_name.h"
#include "platform/error.h"

namespace {

// A line on the sysop's screen only; the caller's side is left alone.
void LocalNotice(const std::string& text) {
  Screen().Write("\r\n" + text + "\r\n");
  Screen().Present();
  WaitSeconds(2);
}

// The local terminal for the program's messages: the sysop's terminal when
// one is attached, else the door's own standard error, unless that is the
// caller's line (a BBS may hand a door one descriptor for everything), where
// a message would corrupt the transfer.
int LocalErrorDescriptor() {
  if (SysopTerminalAttached()) return SysopTerminalDescriptor();
  SerialPort* port = TransferPort();
  if (port == nullptr || SameTerminal(STDERR_FILENO, port->PollDescriptor()) ||
      SameTerminal(STDERR_FILENO, port->OutputDescriptor())) {
    return -1;
  }
  return STDERR_FILENO;
}

// The program cannot be started: the caller hears it, the log names it.
void NotStarted(const std::string& program, int error) {
  LogDoorFailure(ErrorFromErrno(error), program);
  LocalNotice("Protocol program " + UpperAscii(program) + " is missing or cannot be run.");
  PrintText(12, kTransferNotStarted);
  WaitSeconds(2);
}

}  // namespace

std::string ProtocolProgram(const std::string& letter) {
  const std::string l = UpperAscii(letter);
  if (l == "X") return "xdown.bat";
  if (l == "Y") return "ydown.bat";
  if (l == "Z") return "zdown.bat";
  return "";
}

std::vector<std::string> ProtocolArguments(const std::string& program, const std::string& path) {
  const int port = Caller.LocalMode ? 0 : Caller.ComPort;
  return {program, std::to_string(port), path};
}

void RunProtocol(const std::string& program, const std::string& path) {
  const std::string found = FindDosName(program);
  if (found.empty()) {
    NotStarted(program, ENOENT);
    return;
  }
  if (access(found.c_str(), X_OK) != 0) {
    NotStarted(program, errno ? errno : EACCES);
    return;
  }
  if (Port() == nullptr) {
    LocalNotice("A local call has no caller's line: " + UpperAscii(program) + " is not run.");
    return;
  }
  // The program's name stays a path, so that PATH is never searched for it.
  const std::string to_run = found.find('/') == std::string::npos ? "./" + found : found;
  const RelayedRun run = RunRelayed(ProtocolArguments(to_run, path), LocalErrorDescriptor());
  // The program may have written on the sysop's terminal: drawn anew.
  if (SysopTerminalAttached()) {
    SuspendSysopTerminal();
    ResumeSysopTerminal();
  }
  if (run.result.outcome == RunOutcome::kNotFound ||
      run.result.outcome == RunOutcome::kNotExecutable ||
      run.result.outcome == RunOutcome::kFailed) {
    NotStarted(program, run.result.error ? run.result.error : ENOEXEC);
    return;
  }
  switch (run.ending) {
    case RelayEnding::kProgramEnded: break;
    case RelayEnding::kLineGone: CarrierLost(); break;
    case RelayEnding::kSysopLogoff: ExitDoor("Y"); break;
    case RelayEnding::kTimeUp:
    case RelayEnding::kInactive:
      // The limit ends the call as it would at a prompt.
      LogDoorFailure(err::kDeviceTimeout, program);
      TimeCheck(Call.LastActivity);
      break;
  }
  // What the caller's receiver still sends is no key for the next prompt.
  AwaitQuietLine();
}
