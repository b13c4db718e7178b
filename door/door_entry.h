#pragma once
// The door's call from start to end: start-up, the ANSI probe, the title
// screen and the main menu. Never returns.
#include <string>

[[noreturn]] void RunDoorCall(const std::string& commandLine);

// The door's name and version as the status line and the farewell show them.
void SetDoorIdentity();
