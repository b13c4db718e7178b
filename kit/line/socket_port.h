#pragma once
// The caller's line as a socket: one a BBS hands the door by its number
// (DOOR32.SYS), or standard input and output being a socket. The carrier is
// the connection: end of stream, a reset or a broken pipe lose it. Reads and
// writes never change the socket's own flags (the BBS goes on using it after
// the door), and closing never closes or shuts it down: the BBS takes the
// caller back, and a port refresh opens the same socket again.
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/line/gathered_sends.h"
#include "kit/line/remote.h"

class SocketPort : public SerialPort {
 public:
  SocketPort(int in_fd, int out_fd);

  void Close() override;
  void EmptyReceiveBuffer() override;
  int CharsWaiting() override;
  int ReadChar() override;
  bool CarrierLost() override;
  // Gathered like the other lines' sends (GatheredSends): out at Flush,
  // early when large or old, and at Close.
  void SendString(std::string_view bytes) override;
  void SendChar(char c) override;
  void Flush() override;
  int PollDescriptor() const override { return in_fd_; }
  int OutputDescriptor() const override { return out_fd_; }

  bool Gone() const { return gone_; }

 private:
  void Fill();
  void MarkGone();
  void Write(std::string_view bytes);

  int in_fd_;
  int out_fd_;
  bool out_is_socket_;
  bool gone_ = false;
  std::string received_;
  size_t read_pos_ = 0;
  GatheredSends pending_;
};

// True when `fd` is an open stream socket.
bool IsStreamSocket(int fd);

// Installs a socket line on in_fd/out_fd behind the telnet filter; returns
// kFossilSignature when the descriptors are a usable stream socket, else 0
// (nothing installed).
int OpenSocketLine(int in_fd, int out_fd);
