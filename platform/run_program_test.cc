/*
 * Runs real programs through RunProgram and checks what they receive and how their end is
 * reported. Tests of the program's own view of its arguments, descriptors, signals or terminal go
 * through Output, which points standard output at a temporary file and reads it back once the
 * program has ended; tests of the outcome read the RunResult directly. The programs come from PATH
 * and /bin/sh, and some checks need Linux's /proc. What a test changes in its own process, such as
 * SIGPIPE or SHELL, it puts back.
 */
#include "platform/run_program.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// A marker, since no open descriptor is negative. Output replaces it with the descriptor of its
// temporary file, which a caller cannot know beforehand.
constexpr int kSameAsOutput = -100;

// Runs argv with its standard output captured.
std::string Output(const std::vector<std::string>& argv, RunOptions options = {},
                   RunResult* result = nullptr) {
  char path[] = "/tmp/run_program_outXXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  options.stdout_fd = fd;
  if (options.stderr_fd == kSameAsOutput) options.stderr_fd = fd;
  RunResult r = RunProgram(argv, options);
  if (result) *result = r;
  std::string text;
  // The program wrote through a duplicate of this descriptor, which shares its file offset, so the
  // offset now stands after the output. Without the seek the read would find nothing.
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  unlink(path);
  return text;
}

TEST(RunProgramTest, ArgumentsReachTheProgramUntouched) {
  RunResult r;
  // No shell: quotes, blanks, $ and ; are plain text.
  std::string out = Output({"printf", "[%s]", "a b", "$HOME", "; rm -rf x", "'q'", ""}, {}, &r);
  EXPECT_TRUE(r.Succeeded());
  // printf repeats its format for each argument left, so five arguments give five pairs of
  // brackets; the empty last pair shows that an empty argument is not dropped.
  EXPECT_EQ(out, "[a b][$HOME][; rm -rf x]['q'][]");
}

TEST(RunProgramTest, ExitStatusAndSignal) {
  RunResult r = RunProgram({"/bin/sh", "-c", "exit 7"});
  EXPECT_EQ(r.outcome, RunOutcome::kExited);
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_FALSE(r.Succeeded());
  r = RunProgram({"/bin/sh", "-c", "kill -KILL $$"});
  EXPECT_EQ(r.outcome, RunOutcome::kSignalled);
  EXPECT_EQ(r.signal, SIGKILL);
}

TEST(RunProgramTest, MissingAndNotExecutableAreToldApart) {
  char dir[] = "/tmp/run_program_dirXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string plain = std::string(dir) + "/xdown.bat";
  std::ofstream(plain) << "echo hi\n";
  chmod(plain.c_str(), 0644);
  struct Case {
    std::vector<std::string> argv;
    bool search_path;
    RunOutcome outcome;
  };
  // The empty vector is turned down before any fork with ENOENT set by hand, so the check for a
  // nonzero error holds for it too.
  const Case cases[] = {
      {{std::string(dir) + "/zdown.bat", "1", "f"}, false, RunOutcome::kNotFound},
      {{"no-such-program-anywhere"}, true, RunOutcome::kNotFound},
      {{plain, "1", "f"}, false, RunOutcome::kNotExecutable},
      {{dir}, false, RunOutcome::kNotExecutable},  // a directory
      {{}, true, RunOutcome::kNotFound},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.search_path = c.search_path;
    RunResult r = RunProgram(c.argv, options);
    EXPECT_EQ(r.outcome, c.outcome) << (c.argv.empty() ? "(empty)" : c.argv[0]);
    EXPECT_NE(r.error, 0);
  }
  unlink(plain.c_str());
  rmdir(dir);
}

TEST(RunProgramTest, ScriptGetsPortAndPathAsArguments) {
  char dir[] = "/tmp/run_program_dirXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string script = std::string(dir) + "/zdown.bat";
  // The temporary stream closes the file at the end of the statement. Linux refuses to execute a
  // file still open for writing (ETXTBSY).
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$2\"\n";
  chmod(script.c_str(), 0755);
  RunOptions options;
  options.directory = dir;
  options.search_path = false;
  EXPECT_EQ(Output({"./zdown.bat", "1", "C:\\FILES\\UFO PICS.ZIP"}, options),
            "2|1|C:\\FILES\\UFO PICS.ZIP");
  unlink(script.c_str());
  rmdir(dir);
}

TEST(RunProgramTest, ChosenDescriptorsAndDirectory) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(write(in[1], "line from the caller\n", 21), 21);
  // cat ends only when no write end of the pipe is left open; it would inherit this one and wait
  // for ever.
  close(in[1]);
  RunOptions options;
  options.stdin_fd = in[0];
  EXPECT_EQ(Output({"cat"}, options), "line from the caller\n");
  close(in[0]);
  RunOptions in_tmp;
  in_tmp.directory = "/tmp";
  EXPECT_EQ(Output({"pwd"}, in_tmp), "/tmp\n");
  // Output and error on one descriptor, as a protocol program on the line.
  RunOptions joined;
  joined.stderr_fd = kSameAsOutput;
  EXPECT_EQ(Output({"/bin/sh", "-c", "echo out; echo err >&2"}, joined), "out\nerr\n");
}

TEST(RunProgramTest, BadDescriptorIsAFailureNotACrash) {
  RunOptions options;
  // Descriptor 1000 is taken not to be open. Duplicating it fails before the fork, so no child is
  // started.
  options.stdin_fd = 1000;
  RunResult r = RunProgram({"true"}, options);
  EXPECT_EQ(r.outcome, RunOutcome::kFailed);
  EXPECT_EQ(r.error, EBADF);
}

TEST(RunProgramTest, ProgramStartsWithDefaultSignalHandling) {
  // The door ignores SIGPIPE and catches SIGHUP; the program must not inherit
  // an ignored SIGPIPE (a protocol program writing to a gone caller must die).
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  RunOptions options;
  options.ignore_interrupts = true;
  std::string status = Output({"grep", "^SigIgn", "/proc/self/status"}, options);
  sigaction(SIGPIPE, &old, nullptr);
  // Ignored signals stay ignored across exec, unlike caught ones, so SIGPIPE, SIGINT and SIGQUIT
  // would show as bits here. The child resets a fixed list of signals; one outside it that the
  // test runner ignores would also show.
  EXPECT_EQ(status, "SigIgn:\t0000000000000000\n");
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_IGN) << "the door's own SIGINT handling comes back";
}

TEST(RunProgramTest, TerminalHandedOverAndTakenBack) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // setsid fails in a process group leader, which a fresh child is not, and the runner keeps its
  // own terminal. The child reports by exit status, 10 to 13 naming the step that failed, because
  // a gtest failure recorded in it would not reach the parent.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A door in its own session with the pty as the sysop's terminal.
    setsid();
    if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(10);
    RunOptions options;
    options.foreground_terminal = slave;
    options.ignore_interrupts = true;
    // pid, process group and the terminal's foreground group of the program.
    std::string stat = Output({"cut", "-d", " ", "-f", "1,5,8", "/proc/self/stat"}, options);
    // With "812 812 812" and a newline, a is 3 and b is 7, which gives 812 three times once the
    // newline is dropped. All equal means that the program leads its own group and that this group
    // holds the terminal.
    size_t a = stat.find(' '), b = stat.rfind(' ');
    if (a == std::string::npos || a == b) _exit(11);
    std::string pid = stat.substr(0, a), group = stat.substr(a + 1, b - a - 1),
                foreground = stat.substr(b + 1);
    if (foreground.back() == '\n') foreground.pop_back();
    if (group != pid || foreground != pid) _exit(12);
    // A program that leaves the terminal to a group of its own making.
    Output({"/bin/sh", "-c", "sleep 0.1"}, options);
    if (tcgetpgrp(slave) != getpgrp()) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(master);
  close(slave);
}

TEST(RunProgramTest, SysopShellFromTheEnvironment) {
  const char* saved = std::getenv("SHELL");
  // A copy, because setenv and unsetenv may invalidate the pointer getenv gave.
  std::string keep = saved ? saved : "";
  setenv("SHELL", "/bin/bash", 1);
  EXPECT_EQ(SysopShell(), "/bin/bash");
  unsetenv("SHELL");
  EXPECT_EQ(SysopShell(), "/bin/sh");
  if (saved) setenv("SHELL", keep.c_str(), 1);
}

}  // namespace

TEST(RunProgramTest, AProgramThatOutlivesItsLineIsEnded) {
  // Asked to stop, a program is sent SIGHUP; one that ignores it SIGTERM,
  // one that ignores both SIGKILL. The answer comes in every case.
  struct Case {
    const char* script;
    int ended_by;
  };
  const Case cases[] = {
      {"while :; do sleep 0.05; done", SIGHUP},
      {"trap '' HUP; while :; do sleep 0.05; done", SIGTERM},
      {"trap '' HUP TERM; while :; do sleep 0.05; done", SIGKILL},
  };
  for (const Case& c : cases) {
    RunOptions options;
    // The request comes after 200 ms, so SIGHUP goes out at about 200, SIGTERM at 500 and SIGKILL
    // at 800 ms, each up to a poll later. With the default grace of 2000 ms the last case would
    // take over 4200 ms, close to the limit of 5 seconds.
    options.stop_grace_ms = 300;
    auto start = std::chrono::steady_clock::now();
    options.stop_requested = [start] {
      return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200);
    };
    RunResult r = RunProgram({"/bin/sh", "-c", c.script}, options);
    EXPECT_EQ(r.outcome, RunOutcome::kSignalled) << c.script;
    EXPECT_EQ(r.signal, c.ended_by) << c.script;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.script;
  }
  RunOptions quiet;
  // Setting the callback, even one that never asks for a stop, makes RunProgram poll instead of
  // blocking in waitpid, so this covers a normal exit on that path.
  quiet.stop_requested = [] { return false; };
  EXPECT_TRUE(RunProgram({"/bin/sh", "-c", "exit 0"}, quiet).Succeeded())
      << "a program that ends by itself is left alone";
}
