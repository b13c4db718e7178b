#pragma once
// A serial port for tests: records every byte sent, hands out the bytes fed
// to it, and has a carrier that tests can drop (also part-way into a send).
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "kit/line/remote.h"

class RecordingPort : public SerialPort {
 public:
  void Close() override { ++close_count_; }
  void EmptyReceiveBuffer() override {
    input_.clear();
    ++empty_count_;
  }
  int CharsWaiting() override { return static_cast<int>(input_.size()); }
  int ReadChar() override;
  bool CarrierLost() override { return !carrier_; }
  void SendString(std::string_view bytes) override;
  void SendChar(char c) override { SendString(std::string_view(&c, 1)); }

  // Test side.
  void Feed(std::string_view bytes) { input_.insert(input_.end(), bytes.begin(), bytes.end()); }
  void SetCarrier(bool present) { carrier_ = present; }
  // The carrier drops once `bytes` more bytes have been sent.
  void DropCarrierAfter(size_t bytes) { drop_after_ = bytes; }
  const std::string& Sent() const { return sent_; }
  // Everything sent since the last call.
  std::string TakeSent();
  int CloseCount() const { return close_count_; }
  int EmptyCount() const { return empty_count_; }

 private:
  std::string sent_;
  size_t taken_ = 0;
  std::deque<unsigned char> input_;
  bool carrier_ = true;
  size_t drop_after_ = static_cast<size_t>(-1);
  int close_count_ = 0;
  int empty_count_ = 0;
};

// Installs a fresh RecordingPort as the kit's port and returns it (owned by
// the kit until the next InstallPort).
RecordingPort& InstallRecordingPort();
