// zarkpost: the network exchanger, run in the door's directory.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "exchanger/console.h"
#include "exchanger/exchanger_run.h"

namespace {

constexpr char kResetColours[] = "\x1b[0m";

void ResetTerminal() {
  if (Console.ansi) (void)!write(STDOUT_FILENO, kResetColours, sizeof kResetColours - 1);
}

void OnSignal(int signal) {
  ResetTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int main() {
  OpenConsole();
  // Whichever way the run ends, the sysop's terminal keeps its own colours.
  std::atexit(ResetTerminal);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, OnSignal);
  return RunExchanger();
}
