#pragma once
// A caller's line layered over another (the telnet filter, the caller's
// character set): everything is passed to the inner port unless the layer
// changes it. A layer owns the port it wraps.
#include <memory>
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
