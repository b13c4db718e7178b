#pragma once
// Start-up of a call: the command line, the configuration and drop files (or
// a local call), the status line and the caller's line.
#include <string>

// `commandLine` is the program's arguments joined by blanks. Returns with the
// call ready, or ends the program.
void StartUp(const std::string& commandLine);

// The caller record of a local call for the sysop (the word LOCAL).
void SetUpLocalCall();

// After a DOOR32.SYS: the caller's line it names (Call.FossilMode and
// Call.LineSocket).
void TakeDoor32Line();

// The two start-up failures that end the program at once.
[[noreturn]] void NoConfigurationFile();
[[noreturn]] void UnknownDropFile();
