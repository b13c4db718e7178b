#pragma once
// The end of the door after a run-time error: a banner on the sysop's screen
// (never sent to the caller), one line in HXWERK.ERR, a non-zero exit status.
#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/clock.h"

// The program's name in the run log.
inline constexpr const char* kDoorProgram = "zarkane";

// The node a run-log line names: the caller's, or before the drop file is
// read the BBS's node variable PCBNODE (0 when neither says).
int RunLogNode();

// Appends the door's line for a failure to the run log (ZARK.LOG, or the
// system log when the door's directory cannot take it).
void LogDoorFailure(int errorNumber, const std::string& file);

// Never returns: ends through EndProgram, so tests see ProgramEnded. Besides
// the HXWERK.ERR line, the run log (ZARK.LOG) gets a line naming the file
// concerned, and the sysop's screen shows it under the banner.
[[noreturn]] void ReportError(int lineNumber, int errorNumber, const std::string& file = "");
[[noreturn]] void ReportDoorError(const DoorError& error);

// Runs `body` under the program-wide error trap: a DoorError, running out of
// memory (7) or another failure of the library ends the program through
// ReportError. Returns 0 when `body` returns.
int RunTrapped(const std::function<void()>& body);

// The log line for an error, without its CR LF.
std::string ErrorLogLine(int lineNumber, int errorNumber, const DateTime& when);

// The exit status of a program ended by ReportError.
inline constexpr int kErrorExitStatus = 1;
