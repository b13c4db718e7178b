#pragma once
// The remote side: the caller's line as the serial kit offers it. The kit
// reaches the caller only through the installed port; nothing is installed
// while the port is closed (and in local mode nothing is sent anyway).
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
  // Sends the bytes; stops when the carrier drops.
  virtual void SendString(std::string_view bytes) = 0;
  virtual void SendChar(char c) = 0;
  // A descriptor that poll() can wait on for input, or -1.
  virtual int PollDescriptor() const { return -1; }
  // The descriptor the caller's output goes to, or -1; with PollDescriptor
  // it is what a protocol program gets as its standard input and output.
  virtual int OutputDescriptor() const { return -1; }
};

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
