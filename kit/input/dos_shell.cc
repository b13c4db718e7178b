// F5: the sysop's shell ($SHELL, else /bin/sh) on the sysop's terminal,
// which is handed over to it and taken back afterwards; or on the terminal of
// the monitor that pressed it.
#include <string>

#include "dropfiles/caller_record.h"
#include "kit/input/press_enter.h"
#include "kit/input/sysop_keys.h"
#include "kit/line/remote.h"
#include "kit/output/clear_screen.h"
#include "kit/output/interrupted_prompt.h"
#include "kit/output/kit_clock.h"
#include "kit/output/new_lines.h"
#include "kit/output/show_text.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/monitor_server.h"
#include "kit/screen/sysop_terminal.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"

namespace {

// The shell runs where the sysop asked for it: on the monitor that sent F5,
// else on the sysop's own terminal.
void RunShellOnTerminal() {
  // The caller reads that the sysop has gone before the door waits for him.
  FlushRemote();
  // F5 from a monitor: the shell is the sysop's there, on the monitor's own
  // terminal, never in the door.
  if (ShellWantedOnMonitor()) {
    RunShellOnMonitor();
    return;
  }
  RunShellOnSysopTerminal();
}

}  // namespace

void DosShell() {
  const InterruptedPrompt interrupted = SavePrompt();

  NewLines(1);
  ShowText("Sysop has exited to DOS ...", 12, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  NewLines(1);

  Screen().ClearAll(0x07);
  RunShellOnTerminal();
  Screen().ClearAll(0x07);
  Call.LastActivity = ClockSeconds();

  ClearScreen(0);
  NewLines(2);
  ShowText("I'm back. Thanks for waiting!", 11, 0, 0, 0, 0, 0, 1, 1, 0, 0);
  PressEnter();

  ResumePrompt(interrupted);
}
