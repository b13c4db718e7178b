#include "support/receiver_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <string_view>
#include <thread>

namespace {

// How long the line takes from the caller's side to the door and back.
constexpr auto kLineDelay = std::chrono::milliseconds(3);

constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

// The telnet rules from the door towards the receiver.
class TelnetIn {
 public:
  void Take(std::string_view bytes, std::string& out) {
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      switch (state_) {
        case 0:
          if (c == kIac) state_ = 1;
          else out += ch;
          break;
        case 1:  // after IAC
          if (c == kIac) {
            out += ch;
            state_ = 0;
          } else if (c >= kWill && c <= kDont) {
            state_ = 2;
          } else if (c == kSb) {
            state_ = 3;
          } else {
            state_ = 0;
          }
          break;
        case 2:  // the option of WILL/WONT/DO/DONT
          state_ = 0;
          break;
        case 3:  // inside SB
          if (c == kIac) state_ = 4;
          break;
        case 4: state_ = c == kSe ? 0 : 3; break;
      }
    }
  }

 private:
  int state_ = 0;
};

std::string TelnetOut(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  return out;
}

void WriteAll(int fd, std::string_view bytes, const std::atomic<bool>& stop) {
  while (!bytes.empty() && !stop) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 20);
    } else {
      return;
    }
  }
}

bool InstalledHere(const char* program) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace

bool LrzszInstalled() {
  for (const char* p : {"sz", "rz", "sb", "rb", "sx", "rx", "timeout"})
    if (!InstalledHere(p)) return false;
  return true;
}

Received ReceiveOnLine(int line, const ReceiverRun& run) {
  Received got;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return got;
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  const int line_flags = fcntl(line, F_GETFL);
  fcntl(line, F_SETFL, line_flags | O_NONBLOCK);
  int stop_pipe[2];
  if (pipe2(stop_pipe, O_CLOEXEC) != 0) {
    close(master);
    close(slave);
    return got;
  }
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  std::thread relay([&] {
    TelnetIn telnet;
    auto last_to_door = std::chrono::steady_clock::time_point();
    pollfd fds[3] = {{line, POLLIN, 0}, {master, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
    char buffer[4096];
    for (;;) {
      if (poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[2].revents != 0) {
        // The receiver's last words (its final ACK) still go to the door,
        // as they would from a receiver writing to the line itself.
        // A pty passes a write on to its master a moment later.
        for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 200) > 0;) {
          const ssize_t n = read(master, buffer, sizeof buffer);
          if (n <= 0) break;
          std::string_view bytes(buffer, static_cast<size_t>(n));
          got.sent.append(bytes);
          WriteAll(line, run.telnet ? TelnetOut(bytes) : std::string(bytes),
                   std::atomic<bool>(false));
        }
        return;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].revents == 0) continue;
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          std::string_view bytes(buffer, static_cast<size_t>(n));
          if (i == 0) {
            if (ended) {
              got.after.append(bytes);
              continue;
            }
            got.during.append(bytes);
            // A line takes its time: the door's answer never reaches the
            // receiver in the same instant as the receiver's own last bytes
            // (rb and rx empty their input right after each ACK they send).
            const auto since = std::chrono::steady_clock::now() - last_to_door;
            if (since < kLineDelay) std::this_thread::sleep_for(kLineDelay - since);
            if (run.telnet) {
              std::string clean;
              telnet.Take(bytes, clean);
              WriteAll(master, clean, stop);
            } else {
              WriteAll(master, bytes, stop);
            }
          } else {
            last_to_door = std::chrono::steady_clock::now();
            got.sent.append(bytes);
            WriteAll(line, run.telnet ? TelnetOut(bytes) : std::string(bytes), stop);
          }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          fds[i].fd = -1;
        }
      }
    }
  });

  std::vector<std::string> command = {"timeout", "-s", "KILL", std::to_string(run.limit_seconds)};
  command.insert(command.end(), run.command.begin(), run.command.end());
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  RunOptions options;
  options.stdin_fd = slave;
  options.stdout_fd = slave;
  options.stderr_fd = null_fd;
  options.directory = run.directory;
  options.while_running = run.meanwhile;
  got.result = RunProgram(command, options);
  close(null_fd);
  // The terminal takes the line back: what it reads from now on is shown.
  ended = true;
  ssize_t ignored = write(stop_pipe[1], "x", 1);
  (void)ignored;
  relay.join();
  close(stop_pipe[0]);
  close(stop_pipe[1]);
  close(master);
  close(slave);
  fcntl(line, F_SETFL, line_flags);
  return got;
}
