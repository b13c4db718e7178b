#pragma once
// Terminal settings of the caller's line: set raw for the call and put back on
// every way out. Each descriptor whose settings are saved here is restored by
// RestoreTerminal, by a TerminalRestoreGuard going out of scope, or at the
// latest by the exit handler that the first save installs.
#include <termios.h>

// Flow-control bits of the serial kit's open: 1 software (XON/XOFF),
// 2 hardware (RTS/CTS); 3 is both.
constexpr int kFlowSoftware = 1;
constexpr int kFlowHardware = 2;

// Remembers fd's current settings (once per fd); false when fd is no terminal.
bool SaveTerminal(int fd);

// Puts fd's saved settings back and forgets them; nothing when none are saved.
void RestoreTerminal(int fd);

// Restores every saved terminal (the exit handler).
void RestoreAllTerminals();

// The settings saved for fd; false when none are.
bool SavedTerminal(int fd, termios* settings);

// Raw 8-bit line without echo or output processing, reads of at least one
// byte, the given flow control; speed 0 keeps the line's speed. Saves the
// previous settings first. Returns 0, or the errno of the failure (EINVAL for
// a speed the line cannot take).
int MakeLineRaw(int fd, long speed, int flow_control, bool local_line);

// termios speed constant for a bit rate, or false when there is none.
bool SpeedConstant(long bits_per_second, speed_t* constant);

class TerminalRestoreGuard {
 public:
  explicit TerminalRestoreGuard(int fd) : fd_(fd) {}
  ~TerminalRestoreGuard() { RestoreTerminal(fd_); }
  TerminalRestoreGuard(const TerminalRestoreGuard&) = delete;
  TerminalRestoreGuard& operator=(const TerminalRestoreGuard&) = delete;

 private:
  int fd_;
};
