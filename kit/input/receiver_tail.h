#pragma once
// After a download the caller's receiver may still send the ends of its
// session: Zmodem headers (ZPAD ZPAD ZDLE, then a hex or binary header),
// runs of CAN, "OO". For a while after a transfer they are recognised and
// dropped on the way in, and a ZFIN gets the sender's "OO" that ends the
// receiver's session; plain keys still reach the prompts.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/line/port_wrapper.h"

// How long after a transfer, and after each frame recognised since, the
// receiver's frames are looked for: rz asks three times, ten seconds apart,
// for the "OO" it missed.
constexpr int64_t kReceiverTailMs = 30000;

// Recognises a receiver's frames byte by byte.
class ReceiverFrames {
 public:
  // True when `byte` is part of a frame (to be dropped).
  bool Take(uint8_t byte);
  // The last Take completed a ZFIN header: the receiver waits for "OO".
  bool ZfinCompleted() const { return zfin_; }
  void Reset() { *this = ReceiverFrames(); }

 private:
  enum class State { Idle, Pad, Zdle, Hex, HexEnd, Binary, BinaryEscape, Cancel };
  bool Idle(uint8_t byte);
  State state_ = State::Idle;
  int count_ = 0;
  char type_[2] = {0, 0};
  bool zfin_ = false;
};

// The caller's line with the receiver's tail taken out while armed.
class ReceiverTailPort : public PortWrapper {
 public:
  using PortWrapper::PortWrapper;

  // Looks for frames from now on, for kReceiverTailMs after the last one.
  void Arm();
  bool Armed() const;
  // Bytes that came in from the line (frames included) since the start.
  uint64_t Arrived() const { return arrived_; }

  void EmptyReceiveBuffer() override;
  int CharsWaiting() override;
  int ReadChar() override;
  void SendString(std::string_view bytes) override { inner_->SendString(bytes); }

 private:
  void Pump();
  ReceiverFrames frames_;
  int64_t armed_until_ = 0;
  uint64_t arrived_ = 0;
  std::string kept_;
  size_t read_pos_ = 0;
};

// Puts the installed port behind a ReceiverTailPort (once) and arms it; the
// tail port, or nullptr without a port.
ReceiverTailPort* ArmReceiverTail();
