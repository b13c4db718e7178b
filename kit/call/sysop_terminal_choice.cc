/*
 * Attaches the controlling terminal for the sysop only while it is not the caller's line, checked
 * before attaching and again once a port exists.
 */
#include "kit/call/sysop_terminal_choice.h"

#include <fcntl.h>
#include <unistd.h>

#include "kit/line/remote.h"
#include "kit/screen/sysop_terminal.h"

namespace {

constexpr const char* kControllingTerminal = "/dev/tty";

bool IsCallersLine(int tty, int fd) { return fd >= 0 && isatty(fd) && SameTerminal(tty, fd); }

}  // namespace

void AttachSysopTerminalUnlessLine(bool fossil_mode) {
  // O_NOCTTY keeps the open from changing the controlling terminal.
  int tty = open(kControllingTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;  // no controlling terminal: headless
  // Outside FOSSIL mode, standard input and output are not considered.
  bool callers = fossil_mode && (IsCallersLine(tty, 0) || IsCallersLine(tty, 1));
  close(tty);
  if (!callers) AttachSysopTerminal(kControllingTerminal);
}

void LetGoOfCallersLine() {
  if (!SysopTerminalAttached() || !Port()) return;
  int fd = SysopTerminalDescriptor();
  if (IsCallersLine(fd, Port()->PollDescriptor()) || IsCallersLine(fd, Port()->OutputDescriptor()))
    DetachSysopTerminal();
}
