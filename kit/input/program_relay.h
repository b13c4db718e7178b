#pragma once
// A protocol program run on a channel of the door's own (line_program.h),
// with the door relaying it to the caller's line: the program's bytes go out
// below the caller's character set (a transfer is never translated) and
// through the telnet layer of a telnet line (255 doubled to the caller,
// undoubled and telnet commands taken out from the caller). The rules of
// the line hold while it runs: carrier loss, the caller's time limit, the
// inactivity limit, the stall limit of sends and the sysop's keys.
#include <string>
#include <vector>

#include "platform/run_program.h"

class SerialPort;

enum class RelayEnding {
  kProgramEnded,  // the program ended by itself
  kLineGone,      // the caller's line went: the program was stopped
  kTimeUp,        // the caller's time ran out: the program was stopped
  kInactive,      // nothing from the caller for the inactivity limit
  kSysopLogoff,   // the sysop's F8: the program was stopped
};

struct RelayedRun {
  RunResult result;
  RelayEnding ending = RelayEnding::kProgramEnded;
};

// The layer of the installed port that carries a transfer: the telnet layer
// when there is one, else the line itself (never the character set).
SerialPort* TransferPort();

// Runs argv with the relay until it ends (or is stopped, SIGHUP, SIGTERM and
// SIGKILL two seconds apart). `stderr_fd` is the program's standard error
// (-1: discarded). Needs an installed port. The limits are noticed, not
// acted on: the caller ends the call after the program has gone.
RelayedRun RunRelayed(const std::vector<std::string>& argv, int stderr_fd);
