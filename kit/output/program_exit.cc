#include "kit/output/program_exit.h"

#include <cstdio>
#include <cstdlib>

#include "kit/line/remote.h"
#include "kit/screen/local_screen.h"

namespace {
bool end_throws = false;
}

void EndProgram(int status) {
  FlushRemote();
  if (end_throws) throw ProgramEnded{status};
  // The sysop sees the last words of the call (the farewell, a limit's
  // message) before the terminal is given back.
  Screen().Present();
  std::fflush(nullptr);
  std::exit(status);
}

void SetEndProgramThrows(bool throws) { end_throws = throws; }
