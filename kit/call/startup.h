#pragma once
// Start-up of a call: the command line, the configuration and drop files (or
// a local call), the status line and the caller's line.
#include <string>

#include "dropfiles/read_drop_file.h"

// `commandLine` is the program's arguments joined by blanks. Returns with the
// call ready, or ends the program.
void StartUp(const std::string& commandLine);

// The caller record of a local call for the sysop (the word LOCAL).
void SetUpLocalCall();

// Acts on what the drop-file reader found: a read call takes the path, the
// sysop's name and, from a DOOR32.SYS, the caller's line (Call.FossilMode
// and Call.LineSocket); a missing or broken drop file shows its notice and
// raises the reader's error for the error trap; a PCBoard call without a
// connect speed ends silently (status 0); the other failures end the
// program after a line in the run log.
void ActOnDropFile(const DropReadOutcome& outcome);

// The two start-up failures that end the program at once.
[[noreturn]] void NoConfigurationFile();
[[noreturn]] void UnknownDropFile();
