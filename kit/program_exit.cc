/*
 * Ends the process with a status, or throws ProgramEnded instead once that is switched on.
 */
#include "kit/program_exit.h"

#include <cstdio>
#include <cstdlib>

namespace {
bool end_throws = false;
}

void EndProgram(int status) {
  if (end_throws) throw ProgramEnded{status};
  std::fflush(nullptr);
  std::exit(status);
}

void SetEndProgramThrows(bool throws) { end_throws = throws; }
