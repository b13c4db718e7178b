#pragma once
// A caller's line layered over another (the telnet filter, the caller's
// character set): everything is passed to the inner port unless the layer
// changes it. A layer owns the port it wraps.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "kit/line/remote.h"

class PortWrapper : public SerialPort {
 public:
  explicit PortWrapper(std::unique_ptr<SerialPort> inner) : inner_(std::move(inner)) {}

  void Close() override { inner_->Close(); }
  bool CarrierLost() override { return inner_->CarrierLost(); }
  void SendChar(char c) override { SendString(std::string_view(&c, 1)); }
  void Flush() override { inner_->Flush(); }
  bool LineDropped() override { return inner_->LineDropped(); }
  int PollDescriptor() const override { return inner_->PollDescriptor(); }
  int OutputDescriptor() const override { return inner_->OutputDescriptor(); }

  SerialPort& Inner() { return *inner_; }

 protected:
  std::unique_ptr<SerialPort> inner_;
};

// A layer that changes what comes in, byte by byte: what arrived is taken
// through Filter into a buffer of its own, which the kit reads.
class InputFilterPort : public PortWrapper {
 public:
  using PortWrapper::PortWrapper;

  int CharsWaiting() override {
    Pump();
    return static_cast<int>(data_.size() - read_pos_);
  }
  int ReadChar() override {
    if (read_pos_ == data_.size()) Pump();
    if (read_pos_ == data_.size()) return 0;
    return static_cast<uint8_t>(data_[read_pos_++]);
  }

 protected:
  // The byte as it comes out of the layer, or -1 when the layer keeps it.
  virtual int Filter(uint8_t byte) = 0;
  // What one received byte stands for, appended to `out`: Filter's byte, or
  // for a layer that turns one character into several, all of them.
  virtual void FilterInto(uint8_t byte, std::string& out) {
    const int filtered = Filter(byte);
    if (filtered >= 0) out += static_cast<char>(filtered);
  }
  // Runs after each pass over what has arrived.
  virtual void AfterPump() {}

  // Takes what has arrived through the filter.
  void Pump() {
    if (read_pos_ == data_.size()) {
      data_.clear();
      read_pos_ = 0;
    }
    // The inner ReadChar gives 0 for nothing too: CharsWaiting tells a NUL.
    while (inner_->CharsWaiting() > 0) FilterInto(static_cast<uint8_t>(inner_->ReadChar()), data_);
    AfterPump();
  }
  // Drops what the layer holds for the kit.
  void DropFiltered() {
    data_.clear();
    read_pos_ = 0;
  }

 private:
  std::string data_;
  size_t read_pos_ = 0;
};
