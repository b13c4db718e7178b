#pragma once
// What both kinds of caller's line share: a receive buffer filled without
// waiting, sends that stop when the line is gone, and hang-up detection. A
// line is gone on end of file, EIO, a hang-up, a broken pipe, any other write
// failure, or when the subclass reports its carrier dropped; the port then
// raises the carrier-loss notification and sends nothing more.
//
// Sends are gathered and go out at Flush (or once kFlushAt bytes have
// gathered or the oldest has waited kFlushAfterMs, or on Close), so that a
// screen reaches the caller in one write instead of one per piece of text.
// A line that takes nothing for as long as the installed stall check allows
// counts as gone.
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/line/gathered_sends.h"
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
  void Flush() override;
  bool LineDropped() override;
  int PollDescriptor() const override { return in_fd_; }
  int OutputDescriptor() const override { return out_fd_; }

  bool HungUp() const { return hung_up_; }
  // Bytes gathered and not yet sent.
  size_t Pending() const { return pending_.Size(); }

  static constexpr size_t kFlushAt = GatheredSends::kFlushAt;
  static constexpr int64_t kFlushAfterMs = GatheredSends::kFlushAfterMs;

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
  void Write(std::string_view bytes);

  int in_fd_;
  int out_fd_;
  bool hung_up_ = false;
  GatheredSends pending_;
  std::string received_;
  size_t read_pos_ = 0;
};
