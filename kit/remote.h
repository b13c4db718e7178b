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
};

// The installed port, or nullptr while none is open.
SerialPort* Port();
// Installs (or with nullptr removes) the port; the previous one is closed.
void InstallPort(std::unique_ptr<SerialPort> port);

// Convenience: send through the installed port if any.
void RemoteSend(std::string_view bytes);
