#pragma once
// What both kinds of caller's line share: a receive buffer filled without
// waiting, sends that stop when the line is gone, and hang-up detection. A
// line is gone on end of file, EIO, a hang-up, a broken pipe, any other write
// failure, or when the subclass reports its carrier dropped; the port then
// raises the carrier-loss notification and sends nothing more.
#include <string>
#include <string_view>

#include "kit/line/remote.h"

class LinePort : public SerialPort {
 public:
  LinePort(int in_fd, int out_fd);

  void EmptyReceiveBuffer() override;
  int CharsWaiting() override;
  int ReadChar() override;
  bool CarrierLost() override;
  void SendString(std::string_view bytes) override;
  void SendChar(char c) override;
  int PollDescriptor() const override { return in_fd_; }
  int OutputDescriptor() const override { return out_fd_; }

  bool HungUp() const { return hung_up_; }

 protected:
  // The modem's carrier line dropped (DCD); false where there is none.
  virtual bool CarrierDropped() { return false; }
  // Marks the line gone and raises the notification.
  void MarkGone();
  // The descriptors the port works on (-1: none, nothing is sent or read).
  void Attach(int in_fd, int out_fd) {
    in_fd_ = in_fd;
    out_fd_ = out_fd;
  }
  void Detach() { Attach(-1, -1); }

 private:
  // Moves what has arrived into the buffer without waiting.
  void FillReceiveBuffer();
  bool WaitWritable();

  int in_fd_;
  int out_fd_;
  bool hung_up_ = false;
  std::string received_;
  size_t read_pos_ = 0;
};
