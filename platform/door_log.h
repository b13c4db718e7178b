#pragma once
// The run log, ZARK.LOG in the door's directory: one line for every failure
// that ends a run, whether or not anyone watched it happen. A door under a
// BBS runs headless, and its standard output may be the caller's line, so
// the log is the sysop's only trace. Lines read
//   2026-12-23 21:04:33 node 1 zarkane: error 53 File not found: DOOR.CFG
#include <string>
#include <string_view>

#include "platform/clock.h"

// The line for one failure, without its line end. `file` is left off when
// empty.
std::string RunLogLine(const DateTime& when, int node, std::string_view program, int errorNumber,
                       std::string_view file);

// Appends the line (LF-ended) to ZARK.LOG in the working directory (any
// spelling of the name). When that cannot be written, for example in a door
// directory the BBS account may not write, the line goes to the system log
// instead. Returns whether ZARK.LOG took it.
bool AppendRunLog(int node, std::string_view program, int errorNumber, std::string_view file);
