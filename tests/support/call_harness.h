#pragma once
// Starts a program (the real door by default) the way a BBS starts a door:
// with a pty as the sysop's terminal (its controlling terminal) and the
// caller's line as a second pty, either as COM n in UART mode (ZARK_COMn
// points at the pty) or inherited on standard input and output (FOSSIL
// mode). Both screens are kept by VirtualTerminal, which answers the ANSI
// probe as a real terminal does. Tests type on either side, drop the carrier,
// wait for text, and read the door's files and exit status afterwards.
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/virtual_terminal.h"

enum class CallerLine {
  kNone,    // no caller's line (LOCAL, EDITOR)
  kUart,    // a pty named by ZARK_COMn; standard input and output are the sysop's
  kFossil,  // the caller's pty on standard input and output
  // The caller's pty on standard input and output is also the controlling
  // terminal (a BBS that starts the door on a pty); there is no sysop's pty.
  kFossilControllingTerminal,
  // A headless door: the caller's line a pty named by ZARK_COMn, and no
  // sysop's terminal at all (no controlling terminal, standard input and
  // output on /dev/null), as most BBSes under Linux start a door.
  kUartHeadless,
};

struct CallOptions {
  std::string program;             // empty: the door (ZARKANE_PATH)
  std::vector<std::string> args;   // the command line's words
  std::string directory;           // the door's directory
  CallerLine line = CallerLine::kUart;
  int com_port = 1;                // which ZARK_COMn names the pty
  // Set (or with an empty value remove) in the program's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  bool caller_answers_probe = true;  // the caller's terminal knows ANSI
  // Non-empty: the program runs under libfaketime with this setting ("+0",
  // "+301", "@2026-12-22 23:59:30"); SetFakeTime changes it while it runs.
  std::string fake_time;
  int rows = 25;
  int columns = 80;
  // The caller's terminal when it differs (0: rows); a BBS caller's ANSI
  // screen usually has 24 rows, which the door's scrolling counts on.
  int caller_rows = 0;
};

class CallHarness {
 public:
  explicit CallHarness(CallOptions options);
  ~CallHarness();  // ends the program if it still runs
  CallHarness(const CallHarness&) = delete;
  CallHarness& operator=(const CallHarness&) = delete;

  // False when the program could not be started (StartError says why).
  bool Started() const { return pid_ > 0; }
  const std::string& StartError() const { return start_error_; }
  pid_t Pid() const { return pid_; }

  VirtualTerminal& Caller() { return caller_; }
  // The caller's end of the line (the pty master), for a program that talks
  // to the door in the caller's place, such as a file transfer receiver; the
  // harness must not be pumped while that program reads it. -1 when none.
  int CallerDescriptor() const { return caller_master_; }
  VirtualTerminal& Sysop() { return sysop_; }

  // Keys from the caller (over the line) or from the sysop (local terminal;
  // nothing when there is none).
  void TypeCaller(std::string_view bytes);
  void TypeSysop(std::string_view bytes);

  // Reads both sides for `ms` milliseconds.
  void Pump(int ms);
  // Pumps until the condition holds or the time is up; true when it held.
  bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 5000);
  bool WaitCaller(std::string_view text, int timeout_ms = 5000);
  bool WaitSysop(std::string_view text, int timeout_ms = 5000);

  // The caller hangs up: the line's pty master closes.
  void DropCarrier();
  void SendSignal(int signo);
  // The program's clock from now on (see CallOptions::fake_time); it reads
  // the new setting at its next clock reading.
  void SetFakeTime(const std::string& setting);
  // Whether libfaketime is installed here (tests that need it skip without).
  static bool FakeTimeAvailable();

  // Waits for the program to end (reading what it still writes).
  bool WaitExit(int timeout_ms = 10000);
  bool Exited() const { return exited_; }
  int ExitStatus() const { return status_; }  // raw waitpid status
  // The exit code, or -1 when it did not exit normally.
  int ExitCode() const;

  // A file of the door's directory, found without regard to case; empty when
  // missing (FileExists tells).
  std::string ReadDoorFile(const std::string& name) const;
  bool DoorFileExists(const std::string& name) const;
  // What the program wrote to standard error.
  std::string ErrorOutput() const;

  // The caller's line settings as the harness sees them now; false when
  // there is no line (or it has been hung up).
  bool LineSettings(termios* settings) const;
  // The pty settings the line had before the program started.
  const termios& InitialLineSettings() const { return initial_line_; }

 private:
  void Start();
  void ReadSide(int& fd, VirtualTerminal& screen);
  void Reap(bool wait);

  CallOptions options_;
  VirtualTerminal caller_;
  VirtualTerminal sysop_;
  int sysop_master_ = -1;
  int caller_master_ = -1;
  int caller_slave_ = -1;  // held open, as a BBS holds its line
  termios initial_line_{};
  std::string stderr_path_;
  std::string fake_time_path_;
  std::string start_error_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// A scratch directory for one test, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::string& Path() const { return path_; }
  // Copies the repository's sample BBS directory into it.
  void CopySample() const;
  void Write(const std::string& name, std::string_view content) const;

 private:
  std::string path_;
};
