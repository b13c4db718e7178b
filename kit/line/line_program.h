#pragma once
// Running a program on the caller's line: a protocol program that sends a
// file gets the line as its standard input and output, exactly as the door
// uses it, and an argument vector (never a shell line).
#include <string>
#include <vector>

#include "platform/run_program.h"

// Runs argv with the installed port's line on standard input and output (with
// no port: /dev/null) and standard error discarded, so that nothing reaches
// the sysop's screen behind its back. The line blocks normally for the
// program and is put back as the door had it afterwards.
RunResult RunOnCallersLine(const std::vector<std::string>& argv, const std::string& directory = "");

// The same, with `stderr_fd` as the program's standard error (-1: discarded):
// the protocol programs report on the local terminal.
RunResult RunOnCallersLine(const std::vector<std::string>& argv, const std::string& directory,
                           int stderr_fd);
