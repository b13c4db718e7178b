#include "kit/line/line_port.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "kit/line/carrier_watch.h"
#include "kit/line/writable_wait.h"
#include "platform/clock.h"

namespace {
constexpr size_t kReadChunk = 512;
// A screen of a few KB goes out in one write(); the kernel takes what fits
// and the rest waits for the line to take more.
constexpr size_t kWriteChunk = LinePort::kFlushAt;
}  // namespace

LinePort::LinePort(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

void LinePort::MarkGone() {
  if (!hung_up_) {
    hung_up_ = true;
    // Bytes still queued for a caller who is gone are of no use.
    if (out_fd_ >= 0) tcflush(out_fd_, TCOFLUSH);
  }
  RaiseCarrierLoss();
}

void LinePort::FillReceiveBuffer() {
  if (in_fd_ < 0 || hung_up_) return;
  for (;;) {
    pollfd p{in_fd_, POLLIN | POLLRDHUP, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if (p.revents & POLLIN) {
      char chunk[kReadChunk];
      ssize_t n = read(in_fd_, chunk, sizeof chunk);
      if (n > 0) {
        if (read_pos_ == received_.size()) {
          received_.clear();
          read_pos_ = 0;
        }
        received_.append(chunk, static_cast<size_t>(n));
        return;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n < 0 && errno == EINTR) continue;
      MarkGone();  // end of file, EIO, reset
      return;
    }
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) MarkGone();
    return;
  }
}

void LinePort::EmptyReceiveBuffer() {
  if (in_fd_ >= 0 && !hung_up_) {
    tcflush(in_fd_, TCIFLUSH);  // a tty drops its queue at once
    // Whatever is not a tty (a socket) is read empty.
    for (int i = 0; i < 64; ++i) {
      size_t before = received_.size() - read_pos_;
      FillReceiveBuffer();
      if (received_.size() - read_pos_ == before) break;
    }
  }
  received_.clear();
  read_pos_ = 0;
}

int LinePort::CharsWaiting() {
  FillReceiveBuffer();
  int queued = 0;
  if (in_fd_ >= 0 && !hung_up_ && ioctl(in_fd_, FIONREAD, &queued) != 0) queued = 0;
  return static_cast<int>(received_.size() - read_pos_) + queued;
}

int LinePort::ReadChar() {
  if (read_pos_ == received_.size()) FillReceiveBuffer();
  if (read_pos_ == received_.size()) return 0;
  return static_cast<unsigned char>(received_[read_pos_++]);
}

bool LinePort::CarrierLost() {
  if (hung_up_) return true;
  // SIGHUP, or SIGTERM from a BBS that saw the hang-up first.
  if (CarrierLossSignal() != 0) return true;
  if (CarrierDropped()) {
    MarkGone();
    return true;
  }
  FillReceiveBuffer();  // finds end of file and hang-up
  if (!hung_up_ && out_fd_ >= 0 && out_fd_ != in_fd_) {
    pollfd p{out_fd_, 0, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) MarkGone();
  }
  return hung_up_;
}

bool LinePort::LineDropped() {
  if (hung_up_ || CarrierLossSignal() != 0) return true;
  if (CarrierDropped()) {
    MarkGone();
    return true;
  }
  for (int fd : {in_fd_, out_fd_}) {
    pollfd p{fd, 0, 0};
    if (fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      MarkGone();
      return true;
    }
  }
  return false;
}

void LinePort::Write(std::string_view bytes) {
  size_t sent = 0;
  int64_t stalled_from = MonotonicMilliseconds();
  // A blocking line (the pty or pipe a BBS hands over) would hold the door
  // in write() for as long as the caller does not read.
  NonBlockingSend bounded(out_fd_);
  while (sent < bytes.size()) {
    if (out_fd_ < 0 || hung_up_ || CarrierLossRaised()) return;
    if (CarrierDropped()) {
      MarkGone();
      return;
    }
    size_t chunk = std::min(kWriteChunk, bytes.size() - sent);
    ssize_t n = write(out_fd_, bytes.data() + sent, chunk);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      stalled_from = MonotonicMilliseconds();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;  // a signal: the loop looks again
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const bool writable = WaitUntilWritable(
          out_fd_, stalled_from, [this] { return CarrierDropped(); }, [this] { MarkGone(); });
      if (!writable) return;
      continue;
    }
    MarkGone();  // EIO, EPIPE, reset, or a descriptor that no longer works
    return;
  }
}

void LinePort::SendString(std::string_view bytes) {
  if (out_fd_ < 0 || hung_up_) return;
  if (pending_.Add(bytes, MonotonicMilliseconds())) Flush();
}

void LinePort::SendChar(char c) { SendString(std::string_view(&c, 1)); }

void LinePort::Flush() {
  if (pending_.Empty()) return;
  Write(pending_.Take());
}
