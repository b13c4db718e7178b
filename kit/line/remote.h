#pragma once
// The remote side: the caller's line as the serial kit offers it. The kit
// reaches the caller only through the installed port; nothing is installed
// while the port is closed (and in local mode nothing is sent anyway).
#include <cstdint>
#include <memory>
#include <string_view>

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  virtual void Close() = 0;
  virtual void EmptyReceiveBuffer() = 0;
  virtual int CharsWaiting() = 0;
  // One received byte (0-255), or 0 when none is waiting; never waits.
  virtual int ReadChar() = 0;
  virtual bool CarrierLost() = 0;
  // Sends the bytes; stops when the carrier drops. A port may gather them
  // until Flush (and sends by itself when much has gathered).
  virtual void SendString(std::string_view bytes) = 0;
  virtual void SendChar(char c) = 0;
  // Sends what has gathered; the kit calls it whenever the door is about to
  // wait (for input, a sleep, an outside program, the end).
  virtual void Flush() {}
  // The line is known to be gone, found without reading from it (for while
  // an outside program has it).
  virtual bool LineDropped() { return false; }
  // A descriptor that poll() can wait on for input, or -1.
  virtual int PollDescriptor() const { return -1; }
  // The descriptor the caller's output goes to, or -1; with PollDescriptor
  // it is what a protocol program gets as its standard input and output.
  virtual int OutputDescriptor() const { return -1; }
};

// Asked while a send waits for a line that takes no bytes, with how long it
// has taken none: true gives the line up as gone, so that a caller who
// stops reading cannot hold the door. nullptr: wait as long as the line is up.
using SendStallCheck = bool (*)(int64_t stalled_ms);

// The caller's line as the kit holds it for the whole call.
struct CallersLine {
  std::unique_ptr<SerialPort> Installed;  // nullptr while no port is open
  SendStallCheck StallCheck = nullptr;
  // The UART device of the last close, still open so that a port refresh
  // never drops DTR (see uart_port.h); -1: none.
  int HeldDescriptor = -1;
};

extern CallersLine Line;

// The installed port removed (closed), the stall check and the held device
// let go: the line as at the program's start (tests, a fresh call).
void ResetCallersLine();

// The installed port, or nullptr while none is open.
SerialPort* Port();
// Installs (or with nullptr removes) the port; the previous one is closed.
void InstallPort(std::unique_ptr<SerialPort> port);
// Removes the installed port without closing it (to install it wrapped).
std::unique_ptr<SerialPort> TakePort();

// The FOSSIL driver's answer when the caller's line is usable.
constexpr int kFossilSignature = 0x1954;
// Flow-control word of the open: both handshakes.
constexpr int kBothHandshakes = 3;

// The serial kit's open: opens COM `port` (1-15) and installs it.
// FOSSIL (`fossil` true): the caller's line inherited on standard input and
// output; returns kFossilSignature when both are open and usable, otherwise 0
// and installs nothing. UART: the tty device of the port (ZARK_COMn, else
// /dev/ttyS(n-1)); `irq` is kept (Linux needs none) and returned; a device
// that cannot be opened raises a DoorError. `speed` 0 keeps the line's speed;
// `flow_control` 3 turns on RTS/CTS and XON/XOFF.
int OpenSerialPort(int port, int irq, long speed, int flow_control, bool fossil);

// The caller's line on an inherited descriptor the BBS named (DOOR32.SYS):
// a stream socket behind the telnet filter, else a terminal or pipe as with
// /FD. kFossilSignature when usable, else 0 and nothing installed.
int OpenInheritedLine(int fd);

// Closes and removes the installed port (its terminal settings put back).
void CloseSerialPort();

// Convenience: send through the installed port if any.
void RemoteSend(std::string_view bytes);

// Sends what the installed port has gathered, if there is a port.
void FlushRemote();

void SetSendStallCheck(SendStallCheck check);
SendStallCheck CurrentSendStallCheck();
