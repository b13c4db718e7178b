#pragma once
// Starting an outside program: an argument vector, never a shell, so that no
// text from outside can change what runs. Used for the protocol scripts
// (started directly with the port and the file's path as arguments), the
// archiver and the sysop's shell.
#include <functional>
#include <string>
#include <vector>

struct RunOptions {
  // Descriptors the program gets as its standard input, output and error.
  int stdin_fd = 0;
  int stdout_fd = 1;
  int stderr_fd = 2;
  // Working directory; empty keeps ours.
  std::string directory;
  // A name without "/" is looked up on PATH (like a shell would).
  bool search_path = true;
  // While the program runs, SIGINT and SIGQUIT leave the door alone (the
  // sysop's Ctrl-C belongs to the shell on the terminal).
  bool ignore_interrupts = false;
  // A terminal (the sysop's) that the program gets as its own: it runs in a
  // process group of its own in the terminal's foreground, and the terminal
  // comes back to the door when it ends, whatever the program did with it.
  // -1: none.
  int foreground_terminal = -1;
  // Asked every few tens of milliseconds while the program runs: true when it
  // must end (the line it works on is gone). A program that carries on gets
  // SIGHUP, then SIGTERM and SIGKILL, each `stop_grace_ms` after the last.
  std::function<bool()> stop_requested;
  int stop_grace_ms = 2000;
  // Called between those looks instead of sleeping, with the most
  // milliseconds it may take: the caller does its own work while the
  // program runs (relays its channel). nullptr: a plain sleep.
  std::function<void(int max_ms)> while_running;
};

enum class RunOutcome {
  kExited,         // exit_code holds the status
  kSignalled,      // signal holds the signal that ended it
  kNotFound,       // no such program (ENOENT, ENOTDIR)
  kNotExecutable,  // found but cannot be run (EACCES, ENOEXEC, ...)
  kFailed,         // could not be started for another reason (error)
};

struct RunResult {
  RunOutcome outcome = RunOutcome::kFailed;
  int exit_code = -1;
  int signal = 0;
  int error = 0;  // errno for the outcomes that did not run
  bool Succeeded() const { return outcome == RunOutcome::kExited && exit_code == 0; }
};

// Runs argv[0] with argv and waits for it to end.
RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// The sysop's interactive shell: $SHELL, else /bin/sh.
std::string SysopShell();
