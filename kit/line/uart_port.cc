#include "kit/line/uart_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kit/line/remote.h"
#include "kit/line/tty_mode.h"
#include "platform/error.h"

namespace {

// Closing the last descriptor of a serial line drops DTR where HUPCL is set
// (the usual default), and a modem hangs up on that: a port refresh would end
// the call it means to keep. So a closed port hands its descriptor to the
// caller's line record, and the next open lets it go once it holds the line
// itself. The program's end closes it for good.
void ReleaseHeldLine() {
  if (Line.HeldDescriptor >= 0) close(Line.HeldDescriptor);
  Line.HeldDescriptor = -1;
}

int OpenErrorNumber(int os_errno) {
  if (os_errno == EACCES || os_errno == EPERM) return err::kPermissionDenied;
  return err::kDeviceUnavailable;
}

int OpenDevice(const std::string& path) {
  // Non-blocking, so that a modem line without DCD does not hold the open.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int failure = errno;
    RaiseError(OpenErrorNumber(failure), 0, path + ": " + std::strerror(failure));
  }
  return fd;
}

}  // namespace

std::string UartDevicePath(int port) {
  std::string name = "ZARK_COM" + std::to_string(port);
  const char* setting = std::getenv(name.c_str());
  if (setting && *setting) return setting;
  return "/dev/ttyS" + std::to_string(port - 1);
}

UartPort::UartPort(int port, int irq, long speed, int flow_control)
    : LinePort(-1, -1), irq_(irq) {
  if (port < 1 || port > 15) RaiseError(err::kDeviceUnavailable, 0, "COM" + std::to_string(port));
  path_ = UartDevicePath(port);
  int fd = OpenDevice(path_);
  if (!isatty(fd)) {
    close(fd);
    RaiseError(err::kDeviceUnavailable, 0, path_ + ": not a serial line");
  }
  int failure = MakeLineRaw(fd, speed, flow_control, true);
  if (failure != 0) {
    close(fd);
    RaiseError(failure == EINVAL ? err::kIllegalFunctionCall : err::kDeviceIoError, 0,
               path_ + ": " + std::strerror(failure));
  }
  fd_ = fd;
  ReleaseHeldLine();
  int bits = 0;
  has_modem_lines_ = ioctl(fd_, TIOCMGET, &bits) == 0;
  carrier_seen_ = has_modem_lines_ && (bits & TIOCM_CAR);
  Attach(fd_, fd_);
}

UartPort::~UartPort() { Close(); }

void UartPort::Close() {
  if (fd_ < 0) return;
  Flush();  // while the line is still raw
  RestoreTerminal(fd_);
  ReleaseHeldLine();
  Line.HeldDescriptor = fd_;
  fd_ = -1;
  Detach();
}

bool UartPort::CarrierDropped() {
  if (fd_ < 0 || !has_modem_lines_) return false;
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) return errno == EIO;  // the device went away
  return DcdMeansCarrierLost(bits & TIOCM_CAR, &carrier_seen_);
}

bool DcdMeansCarrierLost(bool dcd_up, bool* seen) {
  if (dcd_up) *seen = true;
  return *seen && !dcd_up;
}
