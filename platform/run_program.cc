#include "platform/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

// Every disposition the door changes is put back for the program, and the
// signals it ignores are not passed on as ignored.
constexpr int kResetSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGPIPE, SIGCHLD};

RunOutcome OutcomeOfExecError(int error) {
  if (error == ENOENT || error == ENOTDIR) return RunOutcome::kNotFound;
  if (error == EACCES || error == ENOEXEC || error == EPERM || error == EISDIR)
    return RunOutcome::kNotExecutable;
  return RunOutcome::kFailed;
}

// Writes errno to the report pipe and ends the child; async-signal-safe only.
[[noreturn]] void ChildFail(int report_fd) {
  int error = errno;
  [[maybe_unused]] ssize_t n = write(report_fd, &error, sizeof error);
  _exit(127);
}

[[noreturn]] void RunChild(char* const* argv, const RunOptions& options, int report_fd,
                           const int* moved) {
  if (options.foreground_terminal >= 0) {
    // The parent does the same; whichever runs first wins the race harmlessly.
    // From the background, tcsetpgrp would stop us with SIGTTOU.
    signal(SIGTTOU, SIG_IGN);
    setpgid(0, 0);
    tcsetpgrp(options.foreground_terminal, getpgrp());
    signal(SIGTTOU, SIG_DFL);
  }
  for (int sig : kResetSignals) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int target = 0; target < 3; ++target)
    // The copies sit above 2, so dup2 never meets itself and the result is
    // without close-on-exec.
    if (dup2(moved[target], target) != target) ChildFail(report_fd);
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) ChildFail(report_fd);
  if (options.search_path)
    execvp(argv[0], argv);
  else
    execv(argv[0], argv);
  ChildFail(report_fd);
}

constexpr int kStopPollMs = 50;

// waitpid for `child`; with a stop request, the program is asked to end by
// SIGHUP, then told by SIGTERM, then killed, a grace period apart.
pid_t WaitForChild(pid_t child, int* status, const RunOptions& options) {
  if (!options.stop_requested && !options.while_running) {
    pid_t waited;
    do waited = waitpid(child, status, 0);
    while (waited < 0 && errno == EINTR);
    return waited;
  }
  const int kStopSignals[] = {SIGHUP, SIGTERM, SIGKILL};
  int sent = 0;           // how many of kStopSignals went out
  int64_t last_sent = 0;  // when the last of them did
  for (;;) {
    pid_t waited = waitpid(child, status, WNOHANG);
    if (waited == child) return waited;
    if (waited < 0 && errno != EINTR) return waited;
    const int64_t now = MonotonicMilliseconds();
    if (sent == 0 && options.stop_requested && options.stop_requested()) {
      kill(child, kStopSignals[sent++]);
      last_sent = now;
    } else if (sent > 0 && sent < 3 && now - last_sent >= options.stop_grace_ms) {
      kill(child, kStopSignals[sent++]);
      last_sent = now;
    }
    if (options.while_running) options.while_running(kStopPollMs);
    else usleep(kStopPollMs * 1000);
  }
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  if (argv.empty() || argv[0].empty()) {
    result.outcome = RunOutcome::kNotFound;
    result.error = ENOENT;
    return result;
  }
  std::vector<char*> args;
  for (const auto& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);

  // The child reports a failed exec through this pipe; it closes on a good
  // exec, so an empty read means the program runs.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result.error = errno;
    return result;
  }
  // The three descriptors, moved above 2 first so that dup2 in the child
  // cannot overwrite one it still needs.
  int moved[3];
  const int wanted[3] = {options.stdin_fd, options.stdout_fd, options.stderr_fd};
  for (int i = 0; i < 3; ++i) moved[i] = fcntl(wanted[i], F_DUPFD_CLOEXEC, 3);

  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (options.ignore_interrupts) {
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
  }

  pid_t child = -1;
  bool bad_descriptor = moved[0] < 0 || moved[1] < 0 || moved[2] < 0;
  if (!bad_descriptor) child = fork();
  if (child == 0) {
    close(report[0]);
    RunChild(args.data(), options, report[1], moved);
  }
  int start_error = bad_descriptor ? EBADF : (child < 0 ? errno : 0);
  close(report[1]);
  for (int fd : moved)
    if (fd >= 0) close(fd);

  // Taking the terminal back from a background group needs SIGTTOU out of
  // the way; blocked, it cannot stop the door.
  sigset_t ttou, old_mask;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  bool hand_over = child > 0 && options.foreground_terminal >= 0;
  if (hand_over) {
    sigprocmask(SIG_BLOCK, &ttou, &old_mask);
    setpgid(child, child);
    tcsetpgrp(options.foreground_terminal, child);
  }

  if (child > 0) {
    int exec_error = 0;
    ssize_t n;
    do n = read(report[0], &exec_error, sizeof exec_error);
    while (n < 0 && errno == EINTR);
    int status = 0;
    pid_t waited = WaitForChild(child, &status, options);
    if (n == static_cast<ssize_t>(sizeof exec_error)) {
      result.error = exec_error;
      result.outcome = OutcomeOfExecError(exec_error);
    } else if (waited == child && WIFEXITED(status)) {
      result.outcome = RunOutcome::kExited;
      result.exit_code = WEXITSTATUS(status);
    } else if (waited == child && WIFSIGNALED(status)) {
      result.outcome = RunOutcome::kSignalled;
      result.signal = WTERMSIG(status);
    } else {
      result.error = errno;
    }
  } else {
    result.error = start_error;
  }
  close(report[0]);
  if (hand_over) {
    tcsetpgrp(options.foreground_terminal, getpgrp());
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  }
  if (options.ignore_interrupts) {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
  }
  return result;
}

std::string SysopShell() {
  const char* shell = std::getenv("SHELL");
  if (shell && *shell) return shell;
  return "/bin/sh";
}
