#pragma once
// A pseudo-terminal for unit tests of the sysop's terminal: the code under
// test opens SlavePath(); the test types through Type() and reads what was
// drawn with Output(). A thread drains the master so drawing never blocks;
// tests that fork stop it first (a child forked while another thread holds
// an allocator lock can hang), and the test then reads on its own.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class TestPty {
 public:
  TestPty(int rows = 25, int columns = 80) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return;
    slave_path_ = name;
    Resize(rows, columns);
    reader_ = std::thread([this] {
      while (!stop_) ReadSome(10);
    });
  }
  ~TestPty() {
    StopReader();
    if (master_ >= 0) close(master_);
  }

  void StopReader() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  TestPty(const TestPty&) = delete;
  TestPty& operator=(const TestPty&) = delete;

  bool ok() const { return !slave_path_.empty(); }
  const char* SlavePath() const { return slave_path_.c_str(); }

  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  void Type(std::string_view bytes) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    (void)n;
  }

  std::string Output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  size_t OutputSize() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_.size();
  }

  // Waits until the output holds `text` (after `from`), up to `ms`.
  bool WaitFor(std::string_view text, size_t from = 0, int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (output_.size() >= from && output_.find(text, from) != std::string::npos) return true;
      }
      if (!reader_.joinable()) {
        ReadSome(5);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return false;
  }

  // Waits until nothing more arrives for `quiet_ms`.
  void Settle(int quiet_ms = 150) {
    size_t last = OutputSize();
    for (;;) {
      if (!reader_.joinable()) {
        while (ReadSome(quiet_ms)) {
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(quiet_ms));
      }
      size_t now = OutputSize();
      if (now == last) return;
      last = now;
    }
  }

 private:
  // Reads what the master has within `ms`; true when something came.
  bool ReadSome(int ms) {
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      // The slave side is closed for now (EIO); do not spin on it.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  std::string slave_path_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

// Sets TERM for the test and puts the old value back afterwards.
class ScopedTerm {
 public:
  explicit ScopedTerm(const char* type) {
    const char* old = getenv("TERM");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TERM", type, 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
  }
  ~ScopedTerm() {
    if (had_) {
      setenv("TERM", old_.c_str(), 1);
    } else {
      unsetenv("TERM");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};
