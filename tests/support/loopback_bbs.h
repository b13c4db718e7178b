#pragma once
// The BBS side of today's calls, on a loopback port: it takes one telnet
// caller and starts the door for them either on the socket itself (writing
// DOOR32.SYS with type 2 and the socket's number, as socket BBSes do) or
// through the system's telnet server, which gives the door a pty on its
// standard input and output (a stdio door). And a real terminal to call
// it from: tmux running a telnet client, read back with capture-pane.
#include <sys/types.h>

#include <string>
#include <vector>

enum class BbsKind {
  kDoor32Socket,  // the door inherits the caller's socket
  kTelnetd,       // telnetd runs the door on a pty (DOOR32.SYS as written)
  kStdinSocket,   // the socket is the door's standard input and output
                  // (DOOR32.SYS type 0, as a BBS writes it for a stdio door)
  kInetd,         // no BBS: the connection is launch/telnet-door.sh's standard
                  // input and output, as inetd or xinetd hands it over, and
                  // `args` are the words after the script's two arguments
};

struct BbsOptions {
  BbsKind kind = BbsKind::kDoor32Socket;
  std::string directory;                          // the door's directory
  std::vector<std::string> args = {
      "DOOR.CFG"};  // the door's words (kInetd: the script's extra words)
  // kDoor32Socket: the telnet options a BBS sets up before the door runs.
  bool negotiate = true;
};

class LoopbackBbs {
 public:
  explicit LoopbackBbs(BbsOptions options);
  ~LoopbackBbs();  // ends the server (and so the door) if it still runs
  LoopbackBbs(const LoopbackBbs&) = delete;
  LoopbackBbs& operator=(const LoopbackBbs&) = delete;

  bool Started() const { return pid_ > 0 && port_ > 0; }
  int Port() const { return port_; }
  // Waits for the door (or telnetd) to end; its exit code, -1 otherwise.
  bool WaitExit(int timeout_ms = 15000);
  int ExitCode() const { return exit_code_; }

  // Whether telnetd (inetutils) is installed for kTelnetd.
  static bool TelnetdAvailable();

 private:
  BbsOptions options_;
  int port_ = 0;
  pid_t pid_ = -1;
  int exit_code_ = -1;
  bool exited_ = false;
};

// A connected client socket to the BBS's port, or -1.
int ConnectLoopback(int port);

// A terminal window in tmux (UTF-8, `columns` x `rows`) running argv.
class TmuxWindow {
 public:
  TmuxWindow(const std::vector<std::string>& argv, int columns = 80, int rows = 25);
  ~TmuxWindow();
  TmuxWindow(const TmuxWindow&) = delete;
  TmuxWindow& operator=(const TmuxWindow&) = delete;

  bool Started() const { return started_; }
  // The window's text now (UTF-8, one line per row).
  std::string Screen() const;
  bool WaitFor(const std::string& text, int timeout_ms = 10000) const;
  // Typed as they are, or one named key ("Enter", "BSpace").
  void Type(const std::string& literal) const;
  void Key(const std::string& name) const;
  void Resize(int columns, int rows) const;
  // Whether tmux and a telnet client are installed.
  static bool Available();

 private:
  std::string Run(const std::vector<std::string>& args) const;
  std::string socket_;
  bool started_ = false;
};

// True when `program` is an executable in /usr/bin, /bin or /usr/sbin.
bool ProgramInstalled(const std::string& program);
