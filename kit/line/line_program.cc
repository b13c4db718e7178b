#include "kit/line/line_program.h"

#include <fcntl.h>
#include <unistd.h>

#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"

namespace {

// A program reading the line expects blocking reads; the door's own
// descriptor may be non-blocking.
class BlockingWhileRunning {
 public:
  explicit BlockingWhileRunning(int fd) : fd_(fd), flags_(fd >= 0 ? fcntl(fd, F_GETFL) : -1) {
    if (flags_ >= 0 && (flags_ & O_NONBLOCK)) fcntl(fd_, F_SETFL, flags_ & ~O_NONBLOCK);
  }
  ~BlockingWhileRunning() {
    if (flags_ >= 0 && (flags_ & O_NONBLOCK)) fcntl(fd_, F_SETFL, flags_);
  }
  BlockingWhileRunning(const BlockingWhileRunning&) = delete;
  BlockingWhileRunning& operator=(const BlockingWhileRunning&) = delete;

 private:
  int fd_;
  int flags_;
};

}  // namespace

RunResult RunOnCallersLine(const std::vector<std::string>& argv, const std::string& directory) {
  return RunOnCallersLine(argv, directory, -1);
}

RunResult RunOnCallersLine(const std::vector<std::string>& argv, const std::string& directory,
                           int stderr_fd) {
  SerialPort* port = Port();
  if (port) port->Flush();  // the program's bytes come after the door's
  int in = port ? port->PollDescriptor() : -1;
  int out = port ? port->OutputDescriptor() : -1;
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  RunOptions options;
  options.stdin_fd = in >= 0 ? in : null_fd;
  options.stdout_fd = out >= 0 ? out : null_fd;
  options.stderr_fd = stderr_fd >= 0 ? stderr_fd : null_fd;
  options.directory = directory;
  options.search_path = false;
  // A program that keeps the line after the caller is gone is ended.
  if (port) options.stop_requested = [port] { return CarrierLossRaised() || port->LineDropped(); };
  RunResult result;
  {
    BlockingWhileRunning input(options.stdin_fd);
    BlockingWhileRunning output(options.stdout_fd == options.stdin_fd ? -1 : options.stdout_fd);
    result = RunProgram(argv, options);
  }
  if (null_fd >= 0) close(null_fd);
  return result;
}
