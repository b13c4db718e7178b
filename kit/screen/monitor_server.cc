#include "kit/screen/monitor_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dropfiles/caller_record.h"
#include "kit/line/carrier_watch.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/monitor_access.h"
#include "kit/screen/monitor_protocol.h"
#include "kit/state/call_state.h"
#include "platform/error.h"
#include "platform/run_log.h"

namespace {

// A monitor whose queue has not moved for this long has stopped reading.
int patience_ms = kMonitorPatienceMilliseconds;
// More than this unread from a monitor is not a monitor.
constexpr size_t kMaxInput = 4096;
constexpr int kShellPollMilliseconds = 500;
const std::string kF5Key("\0\x3f", 2);

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Monitor {
  int fd = -1;
  uint64_t order = 0;  // when it attached: the earliest has the keys
  bool attached = false;
  bool has_keys = false;
  bool role_sent = false;
  bool close_when_sent = false;
  bool shell_done = false;
  std::string in;
  std::string out;
  int64_t waiting_since = 0;  // out has waited since then without a byte taken
  monitor::Cells sent{};
  monitor::Cursor sent_cursor;
  bool sent_valid = false;
};

struct Server {
  int listen_fd = -1;
  std::optional<gid_t> group;
  std::vector<std::unique_ptr<Monitor>> monitors;
  uint64_t next_order = 1;
  Monitor* shell_monitor = nullptr;  // sent the last F5
  bool shell_running = false;
  std::string place;
};

Server server;

// For the exit handler and the fatal signals: plain data only.
char socket_path[PATH_MAX];
volatile sig_atomic_t socket_owner = 0;  // the pid that made the socket
bool exit_handler_registered = false;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGQUIT};
struct sigaction previous_action[NSIG];

void RemoveSocketFile() {
  // A child that never reached exec must not take the parent's socket away.
  if (socket_owner != 0 && socket_owner == getpid()) unlink(socket_path);
  socket_owner = 0;
}

void FatalSignal(int sig, siginfo_t* info, void*) {
  RemoveSocketFile();
  sigaction(sig, &previous_action[sig], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void InstallRemovalOnSignals() {
  for (int sig : kFatalSignals) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    // SIGINT and SIGQUIT only where they would end the door anyway.
    if ((sig == SIGINT || sig == SIGQUIT) && now.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_sigaction = FatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(sig, &action, &previous_action[sig]);
  }
}

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A planted entry where the node's socket goes is refused, and the run log
// names it: without a line there the sysop only sees "No node is running".
void LogRefusal(const std::string& path, const char* what) {
  AppendRunLog({"zarkane", std::to_string(Caller.NodeNumber), err::kPathFileAccessError,
                ErrorText(err::kPathFileAccessError),
                path + ": " + what + "; the call goes on without a monitor socket"});
}

// The socket's folder, made when missing; false (and logged) when it is a
// link or no folder: the socket is never made through a linked folder.
bool SocketFolderReady() {
  const char* folder = monitor::kSocketDirectory;
  struct stat st {};
  if (lstat(folder, &st) != 0) {
    if (errno != ENOENT) return false;
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) return false;
    if (lstat(folder, &st) != 0) return false;
  }
  if (S_ISLNK(st.st_mode)) {
    LogRefusal(folder, "a link, not a folder");
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    LogRefusal(folder, "not a folder");
    return false;
  }
  return true;
}

// What is at the path: nothing or a dead door's socket (both made free),
// or something that must be left alone.
bool MakePathFree(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISLNK(st.st_mode)) {
    LogRefusal(path, "a link planted where the node's socket goes");
    return false;
  }
  if (!S_ISSOCK(st.st_mode)) {
    LogRefusal(path, "a file planted where the node's socket goes");
    return false;
  }
  int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return false;
  sockaddr_un address = Address(path);
  int rc = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int error = errno;
  close(probe);
  if (rc == 0 || error == EAGAIN || error == EINPROGRESS) return false;  // a live door
  if (error != ECONNREFUSED) return false;
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

void Queue(Monitor& m, char type, std::string_view payload) {
  if (m.out.empty()) m.waiting_since = NowMs();
  m.out += monitor::Encode(type, payload);
}

void Flush(Monitor& m) {
  while (!m.out.empty()) {
    ssize_t n = send(m.fd, m.out.data(), m.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      m.out.erase(0, static_cast<size_t>(n));
      m.waiting_since = NowMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    m.close_when_sent = true;  // the monitor went away
    m.out.clear();
    m.in.clear();
    m.attached = false;
    return;
  }
}

bool Stuck(const Monitor& m) {
  // The sysop in a shell on the monitor reads nothing until it ends.
  if (m.out.empty() || (server.shell_running && &m == server.shell_monitor)) return false;
  return NowMs() - m.waiting_since > patience_ms;
}

// The earliest attached monitor has the keys; the others are told they watch.
void SettleKeys() {
  Monitor* first = nullptr;
  for (auto& m : server.monitors)
    if (m->attached && (first == nullptr || m->order < first->order)) first = m.get();
  for (auto& m : server.monitors) {
    if (!m->attached) continue;
    bool keys = m.get() == first;
    if (keys != m->has_keys || !m->role_sent) {
      m->has_keys = keys;
      m->role_sent = true;
      Queue(*m, monitor::kRole, std::string(1, keys ? 1 : 0));
    }
  }
}

void Drop(size_t index) {
  Monitor* m = server.monitors[index].get();
  if (server.shell_monitor == m) server.shell_monitor = nullptr;
  close(m->fd);
  server.monitors.erase(server.monitors.begin() + static_cast<std::ptrdiff_t>(index));
}

// Where the call is: the chat, the shell, the place the door named, or
// else the prompt the cursor is at.
std::string Where() {
  if (server.shell_running) return "sysop shell";
  if (Call.ChatActive) return "sysop chat";
  if (!server.place.empty()) return server.place;
  const LocalScreen& screen = Screen();
  int row = std::min(screen.CursorRow(), kWindowRows);
  std::string text;
  for (int column = 1; column < screen.CursorColumn() && column <= kScreenColumns; ++column) {
    uint8_t ch = screen.GetCell(row, column).ch;
    text.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : ' ');
  }
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  return text.size() > 40 ? text.substr(text.size() - 40) : text;
}

void Answer(Monitor& m, const monitor::Message& message) {
  switch (message.type) {
    case monitor::kAskInfo: {
      monitor::NodeInfo info{Caller.NodeNumber, Caller.UserName, Caller.TimeLeft, Where()};
      Queue(m, monitor::kInfo, monitor::EncodeInfo(info));
      m.close_when_sent = true;
      break;
    }
    case monitor::kAttach:
      if (m.attached) break;
      m.attached = true;
      m.order = server.next_order++;
      m.sent_valid = false;
      SettleKeys();
      break;
    case monitor::kKey:
      if (!m.attached || !m.has_keys || message.payload.empty() || message.payload.size() > 2) break;
      if (message.payload == kF5Key) server.shell_monitor = &m;
      InjectLocalKey(message.payload);
      break;
    case monitor::kShellDone:
      m.shell_done = true;
      break;
    default:
      m.close_when_sent = true;  // not a monitor
      m.out.clear();
      break;
  }
}

// Reads what the monitor sent and answers it. True when anything came.
bool Read(Monitor& m) {
  bool any = false;
  bool gone = false;
  for (;;) {
    char buffer[1024];
    ssize_t n = recv(m.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      any = true;
      m.in.append(buffer, static_cast<size_t>(n));
      if (m.in.size() > kMaxInput) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    any = gone = true;  // end of file or an error: the monitor has gone
    break;
  }
  while (!m.close_when_sent) {
    auto message = monitor::TakeMessage(m.in);
    if (!message) break;
    Answer(m, *message);
  }
  if (gone || m.in.size() > kMaxInput) {
    m.attached = false;
    m.close_when_sent = true;
    if (gone) m.out.clear();
  }
  return any;
}

// Takes (or refuses) every connection waiting; true when there was one.
bool Accept() {
  bool any = false;
  // A few each time: a flood of connections must not keep the loop from
  // the caller's line (the rest wait in the backlog for the next pass).
  for (int taken = 0; taken < kMaxMonitors + 1; ++taken) {
    int fd = accept4(server.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return any;
    }
    any = true;
    const char* refusal = nullptr;
    if (!SocketPeerAllowed(fd, server.group)) refusal = "Not allowed to watch this node.";
    else if (server.monitors.size() >= kMaxMonitors) refusal = "Too many monitors on this node.";
    if (refusal != nullptr) {
      std::string message = monitor::Encode(monitor::kRefused, refusal);
      [[maybe_unused]] ssize_t n = send(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      close(fd);
      continue;
    }
    auto m = std::make_unique<Monitor>();
    m->fd = fd;
    server.monitors.push_back(std::move(m));
  }
  return any;
}

// Sends every attached monitor that has taken its last frame what changed.
void SendFrames(const LocalScreen& screen) {
  const monitor::Cells cells = screen.Cells();
  const monitor::Cursor cursor{screen.CursorRow(), screen.CursorColumn(), screen.CursorVisible()};
  for (auto& m : server.monitors) {
    if (!m->attached || m->close_when_sent) continue;
    Flush(*m);
    if (!m->out.empty()) continue;  // it gets the changes together when it has caught up
    if (m->sent_valid && m->sent == cells && m->sent_cursor == cursor) continue;
    std::string frame;
    if (m->sent_valid) frame = monitor::DiffFrame(m->sent, cells, cursor);
    std::string full = monitor::FullFrame(cells, cursor);
    if (!m->sent_valid || frame.size() >= full.size()) frame = std::move(full);
    m->waiting_since = NowMs();
    m->out = std::move(frame);
    m->sent = cells;
    m->sent_cursor = cursor;
    m->sent_valid = true;
    Flush(*m);
  }
}

// Sends, then lets go of the monitors that are finished or stuck.
void FlushAndPrune() {
  bool keys_lost = false;
  for (size_t i = server.monitors.size(); i-- > 0;) {
    Monitor& m = *server.monitors[i];
    Flush(m);
    if ((m.close_when_sent && m.out.empty()) || Stuck(m)) {
      keys_lost = keys_lost || m.has_keys;
      Drop(i);
    }
  }
  if (keys_lost) SettleKeys();
  for (auto& m : server.monitors) Flush(*m);
}

void PresentToMonitors(const LocalScreen& screen) {
  if (server.listen_fd < 0) return;
  ServiceMonitors();
  SendFrames(screen);
}

}  // namespace

bool ListenForMonitors(int node) {
  if (server.listen_fd >= 0) return true;
  if (!SocketFolderReady()) return false;
  const std::string path = monitor::SocketPath(node);
  if (path.size() >= sizeof(sockaddr_un{}.sun_path) || !MakePathFree(path)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  server.group = MonitorGroup();
  sockaddr_un address = Address(path);
  // Made private from the first moment; the group is let in afterwards.
  mode_t old_mask = umask(0177);
  int rc = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(old_mask);
  if (rc != 0) {
    close(fd);
    return false;
  }
  char* absolute = realpath(path.c_str(), nullptr);
  std::strncpy(socket_path, absolute != nullptr ? absolute : path.c_str(), sizeof socket_path - 1);
  std::free(absolute);
  socket_owner = getpid();
  if (server.group && (chown(path.c_str(), static_cast<uid_t>(-1), *server.group) != 0 ||
                       chmod(path.c_str(), 0660) != 0))
    server.group.reset();
  if (listen(fd, kMaxMonitors) != 0) {
    close(fd);
    RemoveSocketFile();
    return false;
  }
  server.listen_fd = fd;
  if (!exit_handler_registered) {
    atexit([] {
      if (server.listen_fd >= 0) RemoveSocketFile();
    });
    exit_handler_registered = true;
  }
  InstallRemovalOnSignals();
  Screen().SetMonitorPresenter(PresentToMonitors);
  return true;
}

void StopListeningForMonitors() {
  if (server.listen_fd < 0) return;
  Screen().SetMonitorPresenter(nullptr);
  while (!server.monitors.empty()) Drop(server.monitors.size() - 1);
  close(server.listen_fd);
  server.listen_fd = -1;
  RemoveSocketFile();
  for (int sig : kFatalSignals) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    if (now.sa_sigaction == FatalSignal) sigaction(sig, &previous_action[sig], nullptr);
  }
  server.shell_monitor = nullptr;
  server.shell_running = false;
  server.place.clear();
}

bool ListeningForMonitors() { return server.listen_fd >= 0; }

int MonitorPollDescriptors(pollfd* fds, int max) {
  if (server.listen_fd < 0) return 0;
  int n = 0;
  if (n < max) fds[n++] = {server.listen_fd, POLLIN, 0};
  for (auto& m : server.monitors)
    if (n < max && !m->close_when_sent) fds[n++] = {m->fd, POLLIN, 0};
  return n;
}

bool ServiceMonitors() {
  if (server.listen_fd < 0) return false;
  bool any = Accept();
  for (auto& m : server.monitors)
    if (!m->close_when_sent) any = Read(*m) || any;
  FlushAndPrune();
  return any;
}

void SetMonitorPlace(const char* place) { server.place = place != nullptr ? place : ""; }

void SetMonitorPatience(int milliseconds) { patience_ms = milliseconds; }

int AttachedMonitors() {
  int n = 0;
  for (auto& m : server.monitors) n += m->attached ? 1 : 0;
  return n;
}

bool ShellWantedOnMonitor() { return server.shell_monitor != nullptr && server.shell_monitor->attached; }

void RunShellOnMonitor() {
  Monitor* m = server.shell_monitor;
  if (m == nullptr) return;
  m->shell_done = false;
  server.shell_running = true;
  Queue(*m, monitor::kRunShell, "");
  Screen().Present();
  // The call waits for the sysop, as it does for a shell on the local
  // terminal; the other monitors are served and a hang-up is noticed.
  while (server.shell_monitor == m && !m->shell_done && !m->close_when_sent && !CarrierLossRaised()) {
    pollfd fds[kMaxMonitors + 2];
    int n = MonitorPollDescriptors(fds, kMaxMonitors + 1);
    int wake = CarrierWakeDescriptor();
    if (wake >= 0) fds[n++] = {wake, POLLIN, 0};
    poll(fds, static_cast<nfds_t>(n), kShellPollMilliseconds);
    Screen().Present();
  }
  server.shell_running = false;
  server.shell_monitor = nullptr;
}
