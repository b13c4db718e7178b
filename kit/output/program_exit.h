#pragma once
// The one place the door's program ends. std::exit runs the exit handlers,
// so the sysop's terminal is restored on this way out too. Tests switch it
// to throw ProgramEnded instead, and check every way out without death tests.

struct ProgramEnded {
  int status;
};

[[noreturn]] void EndProgram(int status);

// With true, EndProgram throws ProgramEnded{status} instead of exiting.
void SetEndProgramThrows(bool throws);
