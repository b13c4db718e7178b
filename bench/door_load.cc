// Load figures of the door: the CPU that many doors idling at the main menu
// use together, how fast the first key of a prompt is answered, and how fast
// a key typed inside an answer comes back as its echo over a pty, and over a
// socket line (DOOR32.SYS type 2, the telnet filter on) for a CP437 caller
// and for a UTF-8 one.
// Each door runs as a BBS starts it: its own directory (a copy of the sample
// BBS), the sysop's pty as controlling terminal, the caller's line as COM1 on
// a second pty. Prints figures; asserts nothing.
//
//   door_load --door PATH --sample DIR [--doors 50] [--seconds 60] [--echo 500]
//             [--echo-keys chat|LETTERS] [--first-keys 100] [--stuck-monitor 1|0]
//   door_load --door PATH --sample DIR --matrix KEYS
//
// --matrix runs only the wake-up matrix: the first key at the main menu and
// the echo inside the sysop's chat, on a pty line (TELNET word) and on a
// socket line, with 0 to 3 telnet commands (NOP, NOP, window size) sent
// before each key, each alone, and with no monitor, a monitor attached, one
// flooding connections and one sending garbage; each door key is paired with
// a byte through cat on a raw pty (the floor), interleaved.
//
// Key latency comes in two figures: the first key of a prompt (the prompt
// has been waiting for it) and keys inside an answer, with cat on a pty as
// the anchor. With a stuck monitor the echo is measured a second time while
// a sysop's monitor is attached to the first door and never reads what it is
// sent.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/screen/monitor_protocol.h"
#include "door_ptys.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Door : DoorPtys {
  std::string directory;
  std::string from_caller;  // everything the door sent to the caller
  size_t probe_scan = 0;
  size_t sysop_probe_scan = 0;
  std::string sysop_tail;
  bool at_menu = false;
  bool pressed_enter = false;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A connected loopback TCP pair: the door's end and the caller's end.
bool TcpPair(int* door_end, int* caller_end) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return false;
  *caller_end = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(*caller_end, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  *door_end = accept(listener, nullptr, nullptr);
  close(listener);
  int on = 1;
  for (int fd : {*door_end, *caller_end}) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return *door_end >= 0;
}

// `charset` empty: the caller's line is COM1 on a pty. Otherwise the line is
// a socket the door inherits by DOOR32.SYS, and `charset` (CP437 or UTF8) is
// the command line's word for the caller's terminal.
bool StartDoor(Door& door, const std::string& program, const std::string& sample, int index,
               const std::string& charset = "", const std::string& pty_word = "") {
  door.directory = (std::filesystem::temp_directory_path() /
                    ("zark-bench-" + std::to_string(getpid()) + "-" + std::to_string(index)))
                       .string();
  std::filesystem::remove_all(door.directory);
  std::filesystem::copy(sample, door.directory, std::filesystem::copy_options::recursive);
  if (charset.empty() && pty_word.empty())
    return StartOnPtys(door, door.directory, {program, "DOOR.CFG"});
  if (charset.empty()) return StartOnPtys(door, door.directory, {program, "DOOR.CFG", pty_word});
  if (!TcpPair(&door.line, &door.caller)) return false;
  std::ofstream(door.directory + "/DOOR.CFG", std::ios::binary) << "DOOR32.SYS\r\nBench BBS\r\nSam\r\nSysop\r\n";
  std::ofstream(door.directory + "/DOOR32.SYS", std::ios::binary)
      << "2\r\n" << door.line << "\r\n38400\r\nBench\r\n1\r\nJane Doe\r\nJD\r\n50\r\n999\r\n1\r\n1\r\n";
  return StartOnPtys(door, door.directory, {program, "DOOR.CFG", charset}, true);
}

// Reads what the door sent; answers the ANSI probe on either side as a
// terminal does, and takes the title screen's ENTER prompt.
void Drain(Door& door) {
  char buffer[8192];
  ssize_t n;
  while (door.caller >= 0 && (n = read(door.caller, buffer, sizeof buffer)) > 0) {
    door.from_caller.append(buffer, static_cast<size_t>(n));
  }
  while (door.sysop >= 0 && (n = read(door.sysop, buffer, sizeof buffer)) > 0) {
    door.sysop_tail.append(buffer, static_cast<size_t>(n));
    size_t at;
    while ((at = door.sysop_tail.find("\x1b[6n", door.sysop_probe_scan)) != std::string::npos) {
      WriteAll(door.sysop, "\x1b[1;1R");
      door.sysop_probe_scan = at + 4;
    }
    if (door.sysop_tail.size() > 65536) {
      door.sysop_tail.erase(0, door.sysop_tail.size() - 16);
      door.sysop_probe_scan = 0;
    }
  }
  size_t at;
  while ((at = door.from_caller.find("\x1b[6n", door.probe_scan)) != std::string::npos) {
    WriteAll(door.caller, "\x1b[1;1R");
    door.probe_scan = at + 4;
  }
  if (!door.pressed_enter && door.from_caller.find("ENTER") != std::string::npos) {
    WriteAll(door.caller, "\r");
    door.pressed_enter = true;
  }
  if (door.pressed_enter && door.from_caller.find("Node Number") != std::string::npos)
    door.at_menu = true;
}

void PumpAll(std::vector<Door>& doors, int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  std::vector<pollfd> fds;
  while (Clock::now() < end) {
    fds.clear();
    for (auto& d : doors) {
      fds.push_back({d.caller, POLLIN, 0});
      fds.push_back({d.sysop, POLLIN, 0});
    }
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    poll(fds.data(), fds.size(), std::max(0, std::min(left, 100)));
    for (auto& d : doors) Drain(d);
  }
}

// utime + stime of a process, in clock ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close_paren = text.rfind(')');
  if (close_paren == std::string::npos) return 0;
  std::istringstream fields(text.substr(close_paren + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) {
      stime = std::atoll(field.c_str());
      break;
    }
  }
  return utime + stime;
}

bool Alive(const Door& d) { return d.pid > 0 && kill(d.pid, 0) == 0; }

// Times from a typed key to its echo, at a prompt that echoes.
std::vector<double> EchoTimes(Door& door, int samples) {
  std::vector<double> times;
  for (int i = 0; i < samples; ++i) {
    size_t mark = door.from_caller.size();
    auto sent = Clock::now();
    WriteAll(door.caller, "x");
    bool echoed = false;
    while (Clock::now() - sent < std::chrono::seconds(2)) {
      pollfd p{door.caller, POLLIN, 0};
      poll(&p, 1, 50);
      Drain(door);
      if (door.from_caller.find('x', mark) != std::string::npos) {
        echoed = true;
        break;
      }
    }
    if (!echoed) break;
    times.push_back(Seconds(Clock::now() - sent) * 1000.0);
    // Take the key back so the answer never fills up.
    mark = door.from_caller.size();
    WriteAll(door.caller, "\b");
    auto back = Clock::now();
    while (Clock::now() - back < std::chrono::seconds(2) &&
           door.from_caller.find("\b \b", mark) == std::string::npos) {
      pollfd p{door.caller, POLLIN, 0};
      poll(&p, 1, 50);
      Drain(door);
    }
  }
  return times;
}

// Waits on the door's caller side until `done` holds or 2 seconds pass.
template <typename Done>
bool AwaitCaller(Door& door, Done done) {
  auto start = Clock::now();
  while (!done()) {
    if (Clock::now() - start > std::chrono::seconds(2)) return false;
    pollfd p{door.caller, POLLIN, 0};
    poll(&p, 1, 1);
    Drain(door);
  }
  return true;
}

// Times from the first key of a prompt to the door's answer to it: at the
// main menu a letter that chooses nothing, so the menu and its prompt come
// again. Each key is typed once the prompt has waited a moment.
std::vector<double> FirstKeyTimes(Door& door, int samples) {
  std::vector<double> times;
  const std::string prompt = "\x1b[10;33f";  // the menu's answer place
  for (int i = 0; i < samples; ++i) {
    auto settle = Clock::now();
    while (Clock::now() - settle < std::chrono::milliseconds(15)) {
      pollfd p{door.caller, POLLIN, 0};
      poll(&p, 1, 5);
      Drain(door);
    }
    size_t mark = door.from_caller.size();
    auto sent = Clock::now();
    WriteAll(door.caller, "z");
    if (!AwaitCaller(door, [&] { return door.from_caller.size() > mark; })) break;
    times.push_back(Seconds(Clock::now() - sent) * 1000.0);
    if (!AwaitCaller(door, [&] {
          size_t status = door.from_caller.find("Node Number", mark);
          return status != std::string::npos && door.from_caller.find(prompt, status) != std::string::npos;
        }))
      break;
  }
  return times;
}

// The anchor: cat on a raw pty, a byte written and read back.
std::vector<double> CatEchoTimes(int samples) {
  std::vector<double> times;
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return times;
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(slave, 0);
    dup2(slave, 1);
    close(master);
    execlp("cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  char c;
  for (int i = 0; i < samples; ++i) {
    auto sent = Clock::now();
    WriteAll(master, "x");
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1 || read(master, &c, 1) != 1) break;
    times.push_back(Seconds(Clock::now() - sent) * 1000.0);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return times;
}

void PrintLatency(const char* what, std::vector<double> times) {
  if (times.empty()) {
    std::printf("%s: no figures\n", what);
    return;
  }
  std::sort(times.begin(), times.end());
  double p50 = times[times.size() / 2];
  double p99 = times[std::min(times.size() - 1, static_cast<size_t>(times.size() * 0.99))];
  std::printf("%s (%zu keys): median %.3f ms, 99th percentile %.3f ms\n", what, times.size(), p50, p99);
}

void Stop(std::vector<Door>& doors) {
  for (auto& d : doors)
    if (d.pid > 0) kill(d.pid, SIGKILL);
  for (auto& d : doors) {
    if (d.pid > 0) waitpid(d.pid, nullptr, 0);
    for (int fd : {d.sysop, d.caller, d.line})
      if (fd >= 0) close(fd);
    std::error_code ignored;
    std::filesystem::remove_all(d.directory, ignored);
  }
}

// A monitor attached to the door that never reads: its receive buffer is
// kept small so that the door's queue to it fills soon.
int AttachStuckMonitor(const Door& door) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = door.directory + "/" + monitor::SocketPath(1);
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  WriteAll(fd, monitor::Encode(monitor::kAttach, ""));
  return fd;
}

// Whether the door has let the monitor go: everything it sent, then the end.
bool MonitorDropped(int fd) {
  char buffer[65536];
  for (int i = 0; i < 1000; ++i) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
  return false;
}

void PrintEcho(std::vector<double> times, const std::string& keys, const char* with) {
  if (times.empty()) {
    std::printf("echo latency: no echoing prompt reached (%s)\n", keys.c_str());
    return;
  }
  std::sort(times.begin(), times.end());
  double p50 = times[times.size() / 2];
  double p99 = times[std::min(times.size() - 1, static_cast<size_t>(times.size() * 0.99))];
  std::printf("key inside an answer to its echo over a pty (%zu keys, %s%s): median %.3f ms, 99th percentile %.3f ms\n",
              times.size(), keys.c_str(), with, p50, p99);
}

// ---- The wake-up matrix: first key and echo with telnet commands before
// each key and the sysop's monitor socket busy, beside a floor.

// The floor: cat on a raw pty, kept running; one byte written and read back.
struct CatFloor {
  int master = -1;
  pid_t pid = -1;
  bool Start() {
    int slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    pid = fork();
    if (pid == 0) {
      dup2(slave, 0);
      dup2(slave, 1);
      close(master);
      execlp("cat", "cat", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
    return true;
  }
  // One round trip, in ms; -1 when it failed.
  double Sample() {
    char c;
    auto sent = Clock::now();
    WriteAll(master, "x");
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1 || read(master, &c, 1) != 1) return -1;
    return Seconds(Clock::now() - sent) * 1000.0;
  }
  ~CatFloor() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
};

enum class MonitorLoad { kNone, kAttached, kFlooding, kGarbage };

const char* LoadName(MonitorLoad load) {
  switch (load) {
    case MonitorLoad::kNone: return "no monitor";
    case MonitorLoad::kAttached: return "a monitor attached";
    case MonitorLoad::kFlooding: return "a monitor flooding connections";
    case MonitorLoad::kGarbage: return "a monitor sending garbage";
  }
  return "";
}

// What the monitor side does to the door's socket while the keys are timed,
// on a thread of its own.
class MonitorTraffic {
 public:
  MonitorTraffic(const Door& door, MonitorLoad load)
      : path_(door.directory + "/" + monitor::SocketPath(1)) {
    if (load == MonitorLoad::kNone) return;
    thread_ = std::thread([this, load] { Run(load); });
  }
  ~MonitorTraffic() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  int Connect() const {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  void Run(MonitorLoad load) {
    if (load == MonitorLoad::kAttached) {
      // A monitor that reads every frame, as a sysop's does.
      int fd = Connect();
      if (fd < 0) return;
      WriteAll(fd, monitor::Encode(monitor::kAttach, ""));
      char buffer[65536];
      while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(fd, buffer, sizeof buffer) <= 0) break;
      }
      close(fd);
      return;
    }
    // Bursts of connections, and a pause, as a reconnecting client makes;
    // the garbage kind sends bytes that are no monitor's.
    while (!stop_) {
      for (int i = 0; i < 20 && !stop_; ++i) {
        int fd = Connect();
        if (fd < 0) continue;
        if (load == MonitorLoad::kGarbage) {
          [[maybe_unused]] ssize_t n =
              send(fd, "\xff\xfe garbage \x00\x7f", 14, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        close(fd);
      }
      usleep(2000);
    }
  }

  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The telnet commands sent before a key, each on its own: keep-alive NOPs,
// with the window size a resize sends as the third.
void SendCommands(Door& door, int commands) {
  static const std::string kNop = "\xff\xf1";
  static const std::string kNaws("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9);
  for (int i = 0; i < commands; ++i) {
    WriteAll(door.caller, i == 2 ? kNaws : kNop);
    // Long enough for the door to take it in a wake of its own.
    auto until = Clock::now() + std::chrono::milliseconds(3);
    while (Clock::now() < until) {
      pollfd p{door.caller, POLLIN, 0};
      poll(&p, 1, 1);
      Drain(door);
    }
  }
}

// One first key at the main menu (the letter chooses nothing, the menu comes
// again): ms from the key to the first byte of the answer; -1 when none.
double OneFirstKey(Door& door, int commands) {
  const std::string prompt = "\x1b[10;33f";
  auto settle = Clock::now();
  while (Clock::now() - settle < std::chrono::milliseconds(15)) {
    pollfd p{door.caller, POLLIN, 0};
    poll(&p, 1, 5);
    Drain(door);
  }
  SendCommands(door, commands);
  size_t mark = door.from_caller.size();
  auto sent = Clock::now();
  WriteAll(door.caller, "z");
  if (!AwaitCaller(door, [&] { return door.from_caller.size() > mark; })) return -1;
  double ms = Seconds(Clock::now() - sent) * 1000.0;
  AwaitCaller(door, [&] {
    size_t status = door.from_caller.find("Node Number", mark);
    return status != std::string::npos &&
           door.from_caller.find(prompt, status) != std::string::npos;
  });
  return ms;
}

// One key inside the sysop's chat to its echo, and the key taken back.
double OneEcho(Door& door, int commands) {
  SendCommands(door, commands);
  size_t mark = door.from_caller.size();
  auto sent = Clock::now();
  WriteAll(door.caller, "x");
  if (!AwaitCaller(door, [&] { return door.from_caller.find('x', mark) != std::string::npos; }))
    return -1;
  double ms = Seconds(Clock::now() - sent) * 1000.0;
  mark = door.from_caller.size();
  WriteAll(door.caller, "\b");
  AwaitCaller(door, [&] { return door.from_caller.find("\b \b", mark) != std::string::npos; });
  return ms;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(v.size() * q))];
}

// Door and floor as interleaved pairs (A B A B ...): medians, 99th
// percentiles, and the median and range of the pair ratios.
void TimeCase(Door& door, CatFloor& floor, const char* line, const char* what, int commands,
              MonitorLoad load, int samples, double (*one)(Door&, int)) {
  std::vector<double> door_ms, floor_ms, ratios;
  int over = 0;
  {
    MonitorTraffic traffic(door, load);
    for (int i = 0; i < samples; ++i) {
      const double d = one(door, commands);
      const double f = floor.Sample();
      if (d < 0 || f <= 0) break;
      door_ms.push_back(d);
      floor_ms.push_back(f);
      ratios.push_back(d / f);
      if (d > 100) ++over;
    }
  }
  if (door_ms.empty()) {
    std::printf("%s, %s, %d telnet commands before each key, %s: no figures\n", line, what,
                commands, LoadName(load));
    return;
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "%-6s %-9s %d cmds  %-31s p50 %7.3f p99 %7.3f ms | floor p50 %6.3f p99 %6.3f ms | ratio "
      "median %6.1f (%.1f-%.1f) | %zu pairs, %d over 100 ms\n",
      line, what, commands, LoadName(load), Percentile(door_ms, 0.5), Percentile(door_ms, 0.99),
      Percentile(floor_ms, 0.5), Percentile(floor_ms, 0.99), ratios[ratios.size() / 2],
      ratios.front(), ratios.back(), door_ms.size(), over);
}

// Every case on a pty line (the TELNET word: the filter on) and on a
// socket line; one door per line, single-threaded door, one monitor thread.
int WakeMatrix(const std::string& program, const std::string& sample, int samples) {
  CatFloor floor;
  if (!floor.Start()) return 1;
  std::printf(
      "first key and echo, door beside cat on a raw pty, interleaved pairs, %d keys a case\n",
      samples);
  const MonitorLoad loads[] = {MonitorLoad::kNone, MonitorLoad::kAttached, MonitorLoad::kFlooding,
                               MonitorLoad::kGarbage};
  for (const char* line : {"pty", "socket"}) {
    std::vector<Door> one(1);
    const bool socket_line = std::string(line) == "socket";
    if (!StartDoor(one[0], program, sample, 900, socket_line ? "CP437" : "",
                   socket_line ? "" : "TELNET")) {
      std::fprintf(stderr, "could not start the %s door\n", line);
      Stop(one);
      return 1;
    }
    auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until && !one[0].at_menu) PumpAll(one, 200);
    PumpAll(one, 1000);
    for (MonitorLoad load : loads)
      for (int commands = 0; commands <= 3; ++commands)
        TimeCase(one[0], floor, line, "first key", commands, load, samples, OneFirstKey);
    WriteAll(one[0].sysop, "\x1b[21~");  // F10: the chat echoes every key
    PumpAll(one, 1500);
    for (MonitorLoad load : loads)
      for (int commands = 0; commands <= 3; ++commands)
        TimeCase(one[0], floor, line, "echo", commands, load, samples, OneEcho);
    Stop(one);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::string program, sample;
  int count = 50, seconds = 60, echo_samples = 500, first_keys = 100;
  // Where the keys are echoed: the sysop's chat (F10 on the local keyboard),
  // or the prompt that these keys typed by the caller at the menu lead to.
  std::string echo_keys = "chat";
  bool stuck_monitor = true;
  // Keys a case of the wake-up matrix; with it, only the matrix runs.
  int matrix = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--door") program = argv[i + 1];
    else if (flag == "--sample") sample = argv[i + 1];
    else if (flag == "--doors") count = std::atoi(argv[i + 1]);
    else if (flag == "--seconds") seconds = std::atoi(argv[i + 1]);
    else if (flag == "--echo") echo_samples = std::atoi(argv[i + 1]);
    else if (flag == "--first-keys") first_keys = std::atoi(argv[i + 1]);
    else if (flag == "--echo-keys") echo_keys = argv[i + 1];
    else if (flag == "--stuck-monitor") stuck_monitor = std::atoi(argv[i + 1]) != 0;
    else if (flag == "--matrix") matrix = std::atoi(argv[i + 1]);
  }
  if (program.empty() || sample.empty()) {
    std::fprintf(stderr, "usage: %s --door PATH --sample DIR [--doors N] [--seconds S] [--echo N]\n",
                 argv[0]);
    return 2;
  }
  // Each door runs in its own directory.
  program = std::filesystem::absolute(program).string();
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (matrix > 0) return WakeMatrix(program, sample, matrix);
  std::vector<Door> doors(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!StartDoor(doors[static_cast<size_t>(i)], program, sample, i)) {
      std::fprintf(stderr, "could not start door %d\n", i);
      Stop(doors);
      return 1;
    }
  }
  // Up to the main menu: ANSI probe, title screen, ENTER.
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline &&
         !std::all_of(doors.begin(), doors.end(), [](const Door& d) { return d.at_menu; }))
    PumpAll(doors, 200);
  int at_menu = static_cast<int>(std::count_if(doors.begin(), doors.end(), [](const Door& d) {
    return d.at_menu && Alive(d);
  }));
  std::printf("doors at the main menu: %d of %d\n", at_menu, count);
  PumpAll(doors, 2000);  // let the last screens settle

  long long before = 0;
  for (auto& d : doors) before += CpuTicks(d.pid);
  auto start = Clock::now();
  PumpAll(doors, seconds * 1000);
  double elapsed = Seconds(Clock::now() - start);
  long long after = 0;
  for (auto& d : doors) after += CpuTicks(d.pid);
  double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  double percent = (after - before) / ticks / elapsed * 100.0;
  std::printf("idle CPU of %d doors at the main menu over %.0f s: %.3f%% of one core\n", count,
              elapsed, percent);

  // The first key of each prompt, at the main menu of the first door.
  Door& first = doors.front();
  PrintLatency("first key of a prompt to the door's answer over a pty", FirstKeyTimes(first, first_keys));

  // Echo: into a prompt that echoes, on the first door.
  if (echo_keys == "chat") WriteAll(first.sysop, "\x1b[21~");  // F10 on an xterm
  else WriteAll(first.caller, echo_keys);
  PumpAll(doors, 1500);
  PrintEcho(EchoTimes(first, echo_samples), echo_keys, "");
  if (stuck_monitor) {
    int monitor_fd = AttachStuckMonitor(first);
    if (monitor_fd < 0) {
      std::printf("echo latency with a stuck monitor: the door's monitor socket is not there\n");
    } else {
      PumpAll(doors, 500);
      PrintEcho(EchoTimes(first, echo_samples), echo_keys, ", a monitor attached that never reads");
      PumpAll(doors, 4000);  // longer than the door's patience with it
      std::printf("the stuck monitor was %s\n", MonitorDropped(monitor_fd) ? "dropped by the door" : "still attached");
      close(monitor_fd);
    }
  }
  Stop(doors);

  // The same echo over a socket line, for a CP437 and for a UTF-8 caller.
  for (const char* charset : {"CP437", "UTF8"}) {
    std::vector<Door> one(1);
    if (!StartDoor(one[0], program, sample, count + 1, charset)) {
      std::fprintf(stderr, "could not start the socket door\n");
      Stop(one);
      return 1;
    }
    auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until && !one[0].at_menu) PumpAll(one, 200);
    PumpAll(one, 1000);
    if (echo_keys == "chat") WriteAll(one[0].sysop, "\x1b[21~");
    else WriteAll(one[0].caller, echo_keys);
    PumpAll(one, 1500);
    std::vector<double> socket_times = EchoTimes(one[0], echo_samples);
    if (socket_times.empty()) {
      std::printf("echo latency over a socket line (%s caller): no echoing prompt reached\n", charset);
    } else {
      std::sort(socket_times.begin(), socket_times.end());
      double p50 = socket_times[socket_times.size() / 2];
      double p99 = socket_times[std::min(socket_times.size() - 1,
                                         static_cast<size_t>(socket_times.size() * 0.99))];
      std::printf("echo latency over a socket line, telnet filter on, %s caller (%zu keys, %s): "
                  "median %.3f ms, 99th percentile %.3f ms\n",
                  std::string(charset) == "UTF8" ? "UTF-8" : charset, socket_times.size(),
                  echo_keys.c_str(), p50, p99);
    }
    Stop(one);
  }
  PrintLatency("anchor: cat on a raw pty, a byte to its copy", CatEchoTimes(echo_samples));
  return 0;
}
