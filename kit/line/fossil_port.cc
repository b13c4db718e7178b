#include "kit/line/fossil_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "kit/line/tty_mode.h"

namespace {

bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

}  // namespace

FossilPort::FossilPort(int in_fd, int out_fd) : LinePort(in_fd, out_fd), line_in_(in_fd), line_out_(out_fd) {}

FossilPort::~FossilPort() { Close(); }

int FossilPort::Probe(int in_fd, int out_fd) {
  int in_flags = fcntl(in_fd, F_GETFL);
  int out_flags = fcntl(out_fd, F_GETFL);
  if (in_flags < 0 || out_flags < 0) return 0;
  int in_mode = in_flags & O_ACCMODE;
  int out_mode = out_flags & O_ACCMODE;
  if (in_mode != O_RDONLY && in_mode != O_RDWR) return 0;
  if (out_mode != O_WRONLY && out_mode != O_RDWR) return 0;
  return kFossilSignature;
}

bool FossilPort::Prepare(long speed, int flow_control) {
  // The caller's side of the line sets nothing of its own (CLOCAL stays as
  // the BBS left it; the kit never waits for DCD here).
  if (isatty(line_in_) && MakeLineRaw(line_in_, speed, flow_control, false) != 0) return false;
  if (line_out_ != line_in_ && isatty(line_out_) && !SameTerminal(line_in_, line_out_) &&
      MakeLineRaw(line_out_, speed, flow_control, false) != 0) {
    RestoreTerminal(line_in_);
    return false;
  }
  raw_set_ = isatty(line_in_) && tcgetattr(line_in_, &raw_) == 0;
  return true;
}

void FossilPort::KeepRaw() {
  if (!raw_set_ || !open_) return;
  termios now{};
  if (tcgetattr(line_in_, &now) != 0) return;
  constexpr tcflag_t kLocal = ICANON | ECHO | ISIG | IEXTEN;
  constexpr tcflag_t kInput = ICRNL | INLCR | IGNCR | ISTRIP | IXON;
  if ((now.c_lflag & kLocal) != (raw_.c_lflag & kLocal) || (now.c_iflag & kInput) != (raw_.c_iflag & kInput) ||
      (now.c_oflag & OPOST) != (raw_.c_oflag & OPOST) || (now.c_cflag & CSIZE) != (raw_.c_cflag & CSIZE)) {
    tcsetattr(line_in_, TCSANOW, &raw_);
  }
}

bool FossilPort::CarrierLost() {
  KeepRaw();
  return LinePort::CarrierLost();
}

void FossilPort::Close() {
  if (!open_) return;
  Flush();  // while the line is still raw
  open_ = false;
  raw_set_ = false;
  RestoreTerminal(line_in_);
  RestoreTerminal(line_out_);
  Detach();  // the inherited descriptors stay open for the next open
}

bool CallersLineIsControllingTerminal(int in_fd, int out_fd) {
  // A terminal is ours when its session is our session.
  pid_t session = getsid(0);
  for (int fd : {in_fd, out_fd}) {
    if (isatty(fd) && tcgetsid(fd) == session) return true;
  }
  return false;
}
