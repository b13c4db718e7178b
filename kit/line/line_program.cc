#include "kit/line/line_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"

namespace {

// Once the program has ended, its channel is read until it closes, or until
// it has stayed empty this long (a program's own child may hold it open), at
// most kDrainLimitMs in all.
constexpr int kDrainQuietMs = 300;
constexpr int kDrainLimitMs = 3000;

void Drain(int fd, const std::function<void(std::string_view)>& leftover) {
  const int64_t start = MonotonicMilliseconds();
  char buffer[16384];
  for (;;) {
    const int64_t spent = MonotonicMilliseconds() - start;
    if (spent >= kDrainLimitMs) return;
    pollfd p{fd, POLLIN, 0};
    const int ready =
        poll(&p, 1, static_cast<int>(std::min<int64_t>(kDrainQuietMs, kDrainLimitMs - spent)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (leftover) leftover(std::string_view(buffer, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return;  // the channel closed
  }
}

}  // namespace

RunResult RunOnChannel(const ChannelRun& run) {
  RunResult result;
  int channel[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
    result.error = errno;
    return result;
  }
  fcntl(channel[0], F_SETFL, fcntl(channel[0], F_GETFL) | O_NONBLOCK);
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  RunOptions options;
  options.stdin_fd = channel[1];
  options.stdout_fd = channel[1];
  options.stderr_fd = run.stderr_fd >= 0 ? run.stderr_fd : null_fd;
  options.directory = run.directory;
  options.search_path = false;
  options.stop_requested = run.stop_requested ? run.stop_requested : [] { return false; };
  const int door_end = channel[0];
  if (run.relay)
    options.while_running = [&run, door_end](int max_ms) { run.relay(door_end, max_ms); };
  result = RunProgram(run.argv, options);
  // Only the program's own children hold the other end now.
  close(channel[1]);
  if (result.outcome == RunOutcome::kExited || result.outcome == RunOutcome::kSignalled)
    Drain(door_end, run.leftover);
  close(door_end);
  if (null_fd >= 0) close(null_fd);
  return result;
}
