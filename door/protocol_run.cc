#include "door/protocol_run.h"

#include <unistd.h>

#include "dropfiles/caller_record.h"
#include "kit/input/quiet_line.h"
#include "kit/line/line_program.h"
#include "kit/line/remote.h"
#include "kit/output/kit_clock.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/sysop_terminal.h"
#include "platform/ascii_case.h"
#include "platform/dos_name.h"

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
  SerialPort* port = Port();
  if (port == nullptr || SameTerminal(STDERR_FILENO, port->PollDescriptor()) ||
      SameTerminal(STDERR_FILENO, port->OutputDescriptor())) {
    return -1;
  }
  return STDERR_FILENO;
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
  if (found.empty() || access(found.c_str(), X_OK) != 0) {
    LocalNotice("Protocol program " + UpperAscii(program) + " is missing or cannot be run.");
    return;
  }
  if (Port() == nullptr) {
    LocalNotice("A local call has no caller's line: " + UpperAscii(program) + " is not run.");
    return;
  }
  // The program's name stays a path, so that PATH is never searched for it.
  const std::string to_run = found.find('/') == std::string::npos ? "./" + found : found;
  // The sysop's terminal is handed over while the program writes on it, and
  // drawn anew afterwards.
  const bool attached = SysopTerminalAttached();
  if (attached) SuspendSysopTerminal();
  RunOnCallersLine(ProtocolArguments(to_run, path), "", LocalErrorDescriptor());
  if (attached) ResumeSysopTerminal();
  // What the caller's receiver still sends is no key for the next prompt.
  AwaitQuietLine();
}
