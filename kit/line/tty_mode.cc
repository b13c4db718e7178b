/*
 * Keeps a small table of terminal settings by descriptor and builds raw mode on top of it.
 * MakeLineRaw saves a line's settings before it changes them; a restore, at the latest the one at
 * exit, writes them back and frees the slot, which is marked by an fd of -1.
 */
#include "kit/line/tty_mode.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Fixed storage: the exit handler must not allocate.
struct SavedEntry {
  int fd = -1;
  termios settings{};
};
constexpr int kMaxSaved = 8;
SavedEntry saved[kMaxSaved];
bool exit_handler_installed = false;

// Free slots hold -1, so without the test for fd >= 0 a search for -1 would find one.
SavedEntry* Find(int fd) {
  for (auto& entry : saved)
    if (entry.fd == fd && fd >= 0) return &entry;
  return nullptr;
}

struct SpeedEntry {
  long bps;
  speed_t constant;
};
constexpr SpeedEntry kSpeeds[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
};

}  // namespace

bool SaveTerminal(int fd) {
  // The first save stands: by a second call the line may already be raw, and those are not the
  // settings to go back to.
  if (Find(fd)) return true;
  termios current{};
  if (tcgetattr(fd, &current) != 0) return false;
  for (auto& entry : saved) {
    if (entry.fd >= 0) continue;
    entry.fd = fd;
    entry.settings = current;
    if (!exit_handler_installed) {
      std::atexit(RestoreAllTerminals);
      exit_handler_installed = true;
    }
    return true;
  }
  return false;
}

void RestoreTerminal(int fd) {
  SavedEntry* entry = Find(fd);
  if (!entry) return;
  // TCSANOW: never wait on a line that may be stalled or gone.
  tcsetattr(fd, TCSANOW, &entry->settings);
  entry->fd = -1;
}

void RestoreAllTerminals() {
  for (auto& entry : saved) {
    if (entry.fd < 0) continue;
    tcsetattr(entry.fd, TCSANOW, &entry.settings);
    entry.fd = -1;
  }
}

bool SavedTerminal(int fd, termios* settings) {
  SavedEntry* entry = Find(fd);
  if (!entry) return false;
  *settings = entry->settings;
  return true;
}

bool SpeedConstant(long bits_per_second, speed_t* constant) {
  for (const auto& entry : kSpeeds) {
    if (entry.bps == bits_per_second) {
      *constant = entry.constant;
      return true;
    }
  }
  return false;
}

int MakeLineRaw(int fd, long speed, int flow_control, bool local_line) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return errno;
  speed_t constant = 0;
  // Checked before anything is saved or set, so a speed such as 12345 leaves both line and table
  // untouched.
  if (speed != 0 && !SpeedConstant(speed, &constant)) return EINVAL;
  if (!SaveTerminal(fd)) return errno ? errno : ENOSPC;
  cfmakeraw(&settings);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  settings.c_cflag |= CREAD;
  // The kit watches the carrier itself; CLOCAL keeps the device from
  // blocking or hanging up under us when DCD is low or missing.
  if (local_line) settings.c_cflag |= CLOCAL;
  // Both kinds are cleared first, so that flow_control alone decides: 1 ends with IXON and IXOFF
  // set and CRTSCTS off, whatever the line had before.
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_cflag &= ~CRTSCTS;
  if (flow_control & kFlowSoftware) settings.c_iflag |= IXON | IXOFF;
  if (flow_control & kFlowHardware) settings.c_cflag |= CRTSCTS;
  if (speed != 0) cfsetspeed(&settings, constant);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    // Kept aside because the calls in RestoreTerminal can overwrite errno.
    int failure = errno;
    RestoreTerminal(fd);
    return failure;
  }
  return 0;
}
