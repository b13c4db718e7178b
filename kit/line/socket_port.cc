/*
 * Carries the caller's bytes over a socket the port does not own. Input goes through Fill into
 * received_, with read_pos_ marking how far the kit has taken it; output gathers in pending_ until
 * Flush hands it to Write. Either direction can find the connection lost and call MarkGone, after
 * which the port leaves the socket alone. OpenSocketLine installs the port behind the telnet
 * filter.
 */
#include "kit/line/socket_port.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "kit/line/carrier_watch.h"
#include "kit/line/writable_wait.h"
#include "kit/line/telnet_filter.h"
#include "platform/clock.h"

namespace {
constexpr size_t kReadChunk = 512;
}  // namespace

bool IsStreamSocket(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  int type = 0;
  socklen_t len = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_STREAM;
}

SocketPort::SocketPort(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), out_is_socket_(IsStreamSocket(out_fd)) {}

void SocketPort::Close() {
  // Before the descriptors are dropped: Write sends nothing once out_fd_ is -1.
  Flush();
  // The descriptors belong to the BBS: they stay open and connected.
  in_fd_ = out_fd_ = -1;
}

void SocketPort::MarkGone() {
  // Never reset: a lost connection stays lost for this port, though bytes already in received_ can
  // still be read.
  gone_ = true;
  RaiseCarrierLoss();
}

void SocketPort::Fill() {
  if (in_fd_ < 0 || gone_) return;
  for (;;) {
    char chunk[kReadChunk];
    // MSG_DONTWAIT: the BBS's socket may be blocking, and stays so.
    ssize_t n = recv(in_fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      if (read_pos_ == received_.size()) {
        received_.clear();
        read_pos_ = 0;
      }
      received_.append(chunk, static_cast<size_t>(n));
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    MarkGone();  // 0: the caller's side closed; ECONNRESET, ETIMEDOUT ...
    return;
  }
}

// At most 64 reads of 512 bytes, 32768 in all, so a caller who sends without pause cannot hold the
// loop.
void SocketPort::EmptyReceiveBuffer() {
  // Read empty what has arrived (a socket has no queue to flush).
  for (int i = 0; i < 64 && !gone_; ++i) {
    received_.clear();
    read_pos_ = 0;
    Fill();
    if (received_.empty()) break;
  }
  received_.clear();
  read_pos_ = 0;
}

int SocketPort::CharsWaiting() {
  if (read_pos_ == received_.size()) Fill();
  return static_cast<int>(received_.size() - read_pos_);
}

int SocketPort::ReadChar() {
  if (read_pos_ == received_.size()) Fill();
  if (read_pos_ == received_.size()) return 0;
  return static_cast<unsigned char>(received_[read_pos_++]);
}

bool SocketPort::CarrierLost() {
  if (gone_) return true;
  if (CarrierLossSignal() != 0) return true;
  if (in_fd_ < 0) return false;
  // Peek, so that what has arrived stays for the reader.
  char byte;
  for (;;) {
    ssize_t n = recv(in_fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    if (n < 0 && errno == EINTR) continue;
    // A peek sees queued bytes ahead of the end of stream, so a caller who sent and then closed
    // counts as lost once those are read.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) MarkGone();
    break;
  }
  return gone_;
}

void SocketPort::Write(std::string_view bytes) {
  size_t sent = 0;
  int64_t stalled_from = MonotonicMilliseconds();
  // A socket is sent to with MSG_DONTWAIT (its flags stay the BBS's); an
  // output that is no socket is made non-blocking for this send only.
  std::optional<NonBlockingSend> bounded;
  if (!out_is_socket_) bounded.emplace(out_fd_);
  while (sent < bytes.size()) {
    if (out_fd_ < 0 || gone_ || CarrierLossRaised()) return;
    // MSG_NOSIGNAL makes a broken connection an EPIPE instead of a SIGPIPE. A short count is
    // normal: if 1200 of 3000 bytes go, the next turn offers the other 1800.
    ssize_t n = out_is_socket_
                    ? send(out_fd_, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL)
                    : write(out_fd_, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      // Progress restarts the stall clock, so a slow line is not given up merely because the send
      // is long.
      stalled_from = MonotonicMilliseconds();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitUntilWritable(out_fd_, stalled_from, {}, [this] { MarkGone(); })) return;
      continue;
    }
    MarkGone();  // EPIPE, ECONNRESET
    return;
  }
}

void SocketPort::SendString(std::string_view bytes) {
  if (out_fd_ < 0 || gone_) return;
  if (pending_.Add(bytes, MonotonicMilliseconds())) Flush();
}

void SocketPort::SendChar(char c) { SendString(std::string_view(&c, 1)); }

void SocketPort::Flush() {
  if (pending_.Empty()) return;
  Write(pending_.Take());
}

int OpenSocketLine(int in_fd, int out_fd) {
  InstallCarrierSignals();
  // Done before the checks, so that a failure below leaves nothing installed.
  InstallPort(nullptr);
  if (!IsStreamSocket(in_fd)) return 0;
  struct stat st {};
  // Being open is enough for the output: Write can also send to a pipe or terminal.
  if (out_fd < 0 || fstat(out_fd, &st) != 0) return 0;
  InstallPort(std::make_unique<TelnetPort>(std::make_unique<SocketPort>(in_fd, out_fd)));
  return kFossilSignature;
}
