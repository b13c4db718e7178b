// zarkpost: the network exchanger, run in the door's directory.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

#include "exchanger/console.h"
#include "exchanger/exchanger_run.h"
#include "platform/error.h"
#include "platform/run_log.h"
#include "platform/shown_text.h"

namespace {

constexpr char kResetColours[] = "\x1b[0m";

constexpr char kUsage[] =
    "Usage: zarkpost [--help | --version]\n"
    "\n"
    "Run in the door's directory, as a rule from the BBS's scheduled event after\n"
    "the tosser's TOSS and before its SCAN. Reads MAIL.CFG and node.dat there,\n"
    "packs the sightings callers saved (UFO.TMP) and sends them to every node as\n"
    "file-attach netmail, then tosses one archive received in the inbound folder\n"
    "into UFO.DAT and passes it on. Failures end with one error line, exit status\n"
    "1 and a line in ZARK.LOG. See zarkpost(1).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

void ResetTerminal() {
  // The -1 leaves out the closing NUL, so four bytes go out. A plain write is used because this
  // also runs inside a signal handler, where iostream calls are not allowed.
  if (Console.ansi) (void)!write(STDOUT_FILENO, kResetColours, sizeof kResetColours - 1);
}

// A signal's default action ends the process without running atexit functions, so the colours are
// reset here first. Raising the signal again under its default action lets the parent see which
// signal ended the run.
void OnSignal(int signal) {
  ResetTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string word = argv[1];
    if (argc == 2 && word == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (argc == 2 && word == "--version") {
      std::cout << "zarkpost 1.00\n" << kExchangerTitle << "\n";
      return 0;
    }
    // A mistyped event line must never run an exchange it did not ask for.
    const std::string bad = argc == 2 || (word != "--help" && word != "--version") ? word : argv[2];
    // `bad` is the first word not understood: "--help now" names "now", "foo bar" names "foo".
    std::cerr << "zarkpost: unknown argument \"" << ShownText(bad) << "\"\n" << kUsage;
    AppendRunLog({"zarkpost", "-", err::kIllegalFunctionCall, ErrorText(err::kIllegalFunctionCall),
                  "unknown argument \"" + bad + "\""});
    // Status 2 tells a mistyped command line from a failed run, which ends with 1.
    return 2;
  }
  // Arguments are dealt with before this point, so --help and --version never register the colour
  // reset.
  OpenConsole();
  // Whichever way the run ends, the sysop's terminal keeps its own colours.
  std::atexit(ResetTerminal);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, OnSignal);
  return RunExchanger();
}
