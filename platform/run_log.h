#pragma once
// The run log in the door's directory (ZARK.LOG): one line for every failure
// that ends a run of either program, so that a run under a BBS or a cron job,
// with no screen anybody watches, still leaves a trace.
#include <string>

#include "platform/clock.h"

inline constexpr char kRunLogName[] = "ZARK.LOG";

struct RunLogEntry {
  std::string program;     // "zarkpost", "zarkane"
  std::string node = "-";  // the node of a call; "-" when there is none
  int errorNumber = 0;
  std::string errorText;
  std::string subject;     // the file or value concerned; may be empty
};

// "2024-05-01 02:15:07 node - zarkpost: error 76 Path not found: <subject>"
// and a line end. Outside text in it is escaped (ShownText), so one entry is
// always exactly one line.
std::string RunLogLine(const DateTime& when, const RunLogEntry& entry);

// Appends the entry, stamped with Now(), to the log of any spelling in `dir`
// (made as ZARK.LOG when there is none) in one write. A planted link is not
// followed. Gives 0, or the errno of the failure; a log that cannot be
// written never hides the failure being logged, and its line goes to the
// system log instead.
int AppendRunLog(const RunLogEntry& entry, const std::string& dir = ".");
