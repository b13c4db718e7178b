#include "kit/input/receiver_tail.h"

#include "kit/line/remote.h"
#include "platform/clock.h"

namespace {

constexpr uint8_t kZpad = '*', kZdle = 0x18, kCan = 0x18, kXon = 0x11, kXoff = 0x13, kBs = 8;
constexpr uint8_t kCr = 13, kLf = 10;
// A hex header: type and four position bytes, then the CRC: 14 hex digits.
constexpr int kHexDigits = 14;
// A binary header after ZDLE A (CRC-16) or C (CRC-32): type, four bytes, CRC.
constexpr int kBinary16 = 7, kBinary32 = 9;

bool HexDigit(uint8_t b) { return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f'); }

}  // namespace

bool ReceiverFrames::Idle(uint8_t byte) {
  state_ = State::Idle;
  if (byte == kZpad) {
    state_ = State::Pad;
    return true;
  }
  if (byte == kCan) {
    state_ = State::Cancel;
    return true;
  }
  // Flow control and the end of a header split from its start.
  return byte == kXon || byte == kXoff || byte == 0x8A;
}

bool ReceiverFrames::Take(uint8_t byte) {
  zfin_ = false;
  switch (state_) {
    case State::Idle: return Idle(byte);
    case State::Pad:
      if (byte == kZpad) return true;
      if (byte == kZdle) {
        state_ = State::Zdle;
        return true;
      }
      return Idle(byte);
    case State::Zdle:
      count_ = 0;
      if (byte == 'B') state_ = State::Hex;
      else if (byte == 'A' || byte == 'C') {
        state_ = State::Binary;
        count_ = byte == 'A' ? kBinary16 : kBinary32;
      } else if (byte == kCan) {
        state_ = State::Cancel;
      } else {
        state_ = State::Idle;
      }
      return true;
    case State::Hex:
      if (!HexDigit(byte)) return Idle(byte);
      if (count_ < 2) type_[count_] = static_cast<char>(byte);
      if (++count_ == kHexDigits) {
        state_ = State::HexEnd;
        zfin_ = type_[0] == '0' && type_[1] == '8';
      }
      return true;
    case State::HexEnd:
      // CR, then LF (with its high bit set, or as "?" from a UTF-8 line),
      // then XON.
      if (byte == kCr || byte == kLf || byte == 0x8A || byte == '?' || byte == kXon) return true;
      return Idle(byte);
    case State::Binary:
      if (byte == kZdle) {
        state_ = State::BinaryEscape;
      } else if (--count_ == 0) {
        state_ = State::Idle;
      }
      return true;
    case State::BinaryEscape: state_ = --count_ == 0 ? State::Idle : State::Binary; return true;
    case State::Cancel:
      // rz cancels with CANs and then backspaces.
      if (byte == kCan || byte == kBs) return true;
      return Idle(byte);
  }
  return false;
}

void ReceiverTailPort::Arm() { armed_until_ = MonotonicMilliseconds() + kReceiverTailMs; }

bool ReceiverTailPort::Armed() const { return MonotonicMilliseconds() < armed_until_; }

void ReceiverTailPort::Pump() {
  if (read_pos_ == kept_.size()) {
    kept_.clear();
    read_pos_ = 0;
  }
  std::string chunk;
  // The inner ReadChar gives 0 for nothing too: CharsWaiting tells a NUL.
  while (inner_->CharsWaiting() > 0) chunk += static_cast<char>(inner_->ReadChar());
  if (chunk.empty()) return;
  arrived_ += chunk.size();
  if (!Armed()) {
    frames_.Reset();
    kept_ += chunk;
    return;
  }
  bool answer = false;
  bool dropped = false;
  for (size_t i = 0; i < chunk.size(); ++i) {
    const auto byte = static_cast<uint8_t>(chunk[i]);
    // "OO" comes in one piece; a lone O is a key.
    if (byte == 'O' && i + 1 < chunk.size() && chunk[i + 1] == 'O') {
      ++i;
      dropped = true;
      continue;
    }
    if (frames_.Take(byte)) {
      dropped = true;
      answer = answer || frames_.ZfinCompleted();
    } else {
      kept_ += static_cast<char>(byte);
    }
  }
  if (dropped) Arm();  // a receiver that still talks may go on
  if (answer) {
    // The receiver's ZFIN is answered as the sender would: its session ends.
    inner_->SendString("OO");
    inner_->Flush();
  }
}

void ReceiverTailPort::EmptyReceiveBuffer() {
  // Through the recogniser, so that a ZFIN still gets its answer.
  Pump();
  inner_->EmptyReceiveBuffer();
  kept_.clear();
  read_pos_ = 0;
}

int ReceiverTailPort::CharsWaiting() {
  Pump();
  return static_cast<int>(kept_.size() - read_pos_);
}

int ReceiverTailPort::ReadChar() {
  if (read_pos_ == kept_.size()) Pump();
  if (read_pos_ == kept_.size()) return 0;
  return static_cast<uint8_t>(kept_[read_pos_++]);
}

ReceiverTailPort* ArmReceiverTail() {
  if (!Port()) return nullptr;
  auto* tail = dynamic_cast<ReceiverTailPort*>(Port());
  if (!tail) {
    auto wrapped = std::make_unique<ReceiverTailPort>(TakePort());
    tail = wrapped.get();
    InstallPort(std::move(wrapped));
  }
  tail->Arm();
  return tail;
}
