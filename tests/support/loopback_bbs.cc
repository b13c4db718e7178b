/*
 * Plays the answering side of a telnet call for tests and drives a terminal to call from.
 * LoopbackBbs listens and forks; the child takes one caller, prepares descriptors and files for
 * the chosen BbsKind and turns into the door or its launcher through execv, so pid_ stays valid
 * for that program until WaitExit or the destructor reaps it. TmuxWindow has a tmux server of its
 * own, reached through Run with one tmux command per action.
 */
#include "support/loopback_bbs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/clock.h"
#include "platform/run_program.h"

namespace {

// IAC WILL ECHO, IAC WILL SGA, IAC DO NAWS, IAC DO TTYPE: a BBS's usual set.
const char kBbsNegotiation[] = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f\xff\xfd\x18";

// The port in addr is left 0, so the kernel picks a free one at bind and getsockname reads it
// back. *port is written only on success.
int ListenLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Runs in the forked child. Setup failures get exit codes of their own, which WaitExit hands to
// the test: 90 when no caller comes within 30 seconds, 91 accept, 92 chdir, 93 the negotiation
// write, 127 execv. _exit skips exit handlers inherited from the test process.
[[noreturn]] void ServeOneCaller(int listener, const BbsOptions& o) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, 30000) <= 0) _exit(90);
  int caller = accept(listener, nullptr, nullptr);  // not close-on-exec: the door inherits it
  if (caller < 0) _exit(91);
  close(listener);
  if (chdir(o.directory.c_str()) != 0) _exit(92);
  int log = open("door.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int none = open("/dev/null", O_RDWR);
  std::vector<std::string> argv;
  if (o.kind == BbsKind::kDoor32Socket || o.kind == BbsKind::kStdinSocket) {
    if (o.negotiate && write(caller, kBbsNegotiation, sizeof kBbsNegotiation - 1) < 0) _exit(93);
    const bool on_stdio = o.kind == BbsKind::kStdinSocket;
    // The directory was changed above, so the relative name lands beside the door. With the caller
    // on descriptor 5 the file starts with 2 and 5; for kStdinSocket, with 0 and -1.
    WriteText("DOOR32.SYS", (on_stdio ? std::string("0\r\n-1") : "2\r\n" + std::to_string(caller)) +
                                "\r\n38400\r\nLoopback BBS 1.0\r\n7\r\nJane Doe\r\nStarwatcher\r\n50\r\n"
                                "45\r\n1\r\n2\r\n");
    // The sysop's side is no terminal here: the local screen stays headless.
    dup2(on_stdio ? caller : none, 0);
    dup2(on_stdio ? caller : none, 1);
    argv.push_back(ZARKANE_PATH);
    argv.insert(argv.end(), o.args.begin(), o.args.end());
  } else if (o.kind == BbsKind::kInetd) {
    dup2(caller, 0);
    dup2(caller, 1);
    close(caller);
    argv = {ZARK_SOURCE_DIR "/launch/telnet-door.sh", o.directory, ZARKANE_PATH};
    argv.insert(argv.end(), o.args.begin(), o.args.end());
  } else {
    // inetd's way: the connection is telnetd's standard input and output.
    std::string launch = o.directory + "/launch.sh";
    // Single quotes keep spaces and $ in the words unchanged. The redirection added below applies
    // after the cd, so door.err is the one in the door's directory and errors stay off the pty.
    std::string line = "#!/bin/sh\ncd '" + o.directory + "' && exec '" ZARKANE_PATH "'";
    for (const auto& a : o.args) line += " '" + a + "'";
    WriteText(launch, line + " 2>>door.err\n");
    chmod(launch.c_str(), 0755);
    dup2(caller, 0);
    dup2(caller, 1);
    close(caller);
    argv = {"/usr/sbin/telnetd", "-h", "-E", launch};
  }
  if (log >= 0) dup2(log, 2);
  // These pointers lead into argv's strings, so argv must not change before execv.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

}  // namespace

bool ProgramInstalled(const std::string& program) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/"})
    if (access((dir + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Listening starts before the fork, so a client can connect as soon as this returns. The parent
// closes its copy of the listener; once the child closes the other after accept, further calls are
// refused.
LoopbackBbs::LoopbackBbs(BbsOptions options) : options_(std::move(options)) {
  int listener = ListenLoopback(&port_);
  if (listener < 0) return;
  pid_ = fork();
  if (pid_ == 0) ServeOneCaller(listener, options_);
  close(listener);
}

LoopbackBbs::~LoopbackBbs() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGTERM);
    if (!WaitExit(3000)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
}

// A child can be reaped only once, so exited_ remembers it for later calls. Even a timeout of 0
// looks once. Death by a signal also returns true, with exit_code_ -1.
bool LoopbackBbs::WaitExit(int timeout_ms) {
  if (exited_) return true;
  if (pid_ <= 0) return false;
  const int64_t deadline = MonotonicMilliseconds() + timeout_ms;
  for (;;) {
    int status = 0;
    pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      exited_ = true;
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return true;
    }
    if (MonotonicMilliseconds() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool LoopbackBbs::TelnetdAvailable() { return ProgramInstalled("telnetd"); }

int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

TmuxWindow::TmuxWindow(const std::vector<std::string>& argv, int columns, int rows) {
  static int count = 0;
  // The process id and counter give each window its own server, such as zark-4242-1, so the
  // destructor's kill-server cannot end another window's or the user's.
  socket_ = "zark-" + std::to_string(getpid()) + "-" + std::to_string(++count);
  std::vector<std::string> args = {"-u", "-f", "/dev/null", "new-session", "-d", "-s", "w",
                                   "-x", std::to_string(columns), "-y", std::to_string(rows)};
  args.insert(args.end(), argv.begin(), argv.end());
  Run(args);
  // The window stays after its program ends, so the last screen can be read.
  Run({"set-option", "-t", "w", "remain-on-exit", "on"});
  started_ = Run({"list-sessions"}).find("w:") != std::string::npos;
}

TmuxWindow::~TmuxWindow() { Run({"kill-server"}); }

std::string TmuxWindow::Run(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"tmux", "-L", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  int none = open("/dev/null", O_RDWR | O_CLOEXEC);
  RunOptions options;
  options.stdin_fd = none;
  options.stdout_fd = out[1];
  options.stderr_fd = none;
  RunProgram(argv, options);
  // Our write end must be closed before the loop below, or read would never report the end.
  close(out[1]);
  close(none);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  return text;
}

std::string TmuxWindow::Screen() const { return Run({"capture-pane", "-p", "-t", "w"}); }

// Looks at least once, then every 100 ms. Rows are separated by line breaks, so text wrapped
// across two rows is not found.
bool TmuxWindow::WaitFor(const std::string& text, int timeout_ms) const {
  const int64_t deadline = MonotonicMilliseconds() + timeout_ms;
  for (;;) {
    if (Screen().find(text) != std::string::npos) return true;
    if (MonotonicMilliseconds() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// With -l tmux types the word Enter as five letters; Key, without it, presses the key.
void TmuxWindow::Type(const std::string& literal) const { Run({"send-keys", "-t", "w", "-l", literal}); }
void TmuxWindow::Key(const std::string& name) const { Run({"send-keys", "-t", "w", name}); }

void TmuxWindow::Resize(int columns, int rows) const {
  Run({"resize-window", "-t", "w", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TmuxWindow::Available() { return ProgramInstalled("tmux") && ProgramInstalled("telnet"); }
