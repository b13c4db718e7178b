#include "kit/screen/ansi_parser.h"

namespace {
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCan = 24;
constexpr uint8_t kSub = 26;
}  // namespace

bool IsConsoleControl(uint8_t byte) {
  switch (byte) {
    case 7:   // BEL
    case 8:   // BS
    case 9:   // TAB
    case 10:  // LF
    case 13:  // CR
      return true;
    default:
      return false;
  }
}

void AnsiParser::Reset() {
  state_ = State::kGround;
  StartSequence();
}

void AnsiParser::StartSequence() {
  params_.fill(-1);
  count_ = 0;
  marker_ = 0;
  bad_ = false;
}

void AnsiParser::Ground(uint8_t byte, AnsiSink& sink) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (IsConsoleControl(byte)) {
    sink.Control(byte);
  } else {
    sink.Print(byte);
  }
}

void AnsiParser::Dispatch(uint8_t byte, AnsiSink& sink) {
  state_ = State::kGround;
  if (!bad_) {
    int count = count_ < kMaxParams ? count_ : kMaxParams;
    sink.Sequence(static_cast<char>(byte), params_.data(), count, marker_);
  }
  StartSequence();
}

void AnsiParser::Feed(uint8_t byte, AnsiSink& sink) {
  switch (state_) {
    case State::kGround:
      Ground(byte, sink);
      return;

    case State::kEscape:
      if (byte == '[') {
        StartSequence();
        state_ = State::kParams;
      } else if (byte != kEsc) {
        // The driver knows no other escape; the ESC is dropped and the byte
        // is taken as it stands.
        state_ = State::kGround;
        if (byte != kCan && byte != kSub) Ground(byte, sink);
      }
      return;

    case State::kParams:
      break;
  }

  if (byte >= '0' && byte <= '9') {
    if (count_ == 0) count_ = 1;
    if (count_ <= kMaxParams) {
      int& p = params_[count_ - 1];
      int value = (p < 0 ? 0 : p) * 10 + (byte - '0');
      p = value > kMaxParamValue ? kMaxParamValue : value;
    }
  } else if (byte == ';') {
    if (count_ == 0) count_ = 1;
    if (count_ <= kMaxParams) ++count_;
  } else if (byte >= 0x3C && byte <= 0x3F) {  // < = > ?
    if (count_ == 0 && marker_ == 0) {
      marker_ = static_cast<char>(byte);
    } else {
      bad_ = true;
    }
  } else if (byte == ':' || (byte >= 0x20 && byte <= 0x2F)) {
    bad_ = true;  // sub-parameters and intermediates: not the driver's
  } else if (byte >= 0x40 && byte <= 0x7E) {
    Dispatch(byte, sink);
  } else if (byte == 0x7F) {
    // ignored inside a sequence
  } else {
    // A control code or a high byte breaks the sequence off; the byte itself
    // still counts (a new ESC starts a new sequence).
    state_ = State::kGround;
    StartSequence();
    if (byte != kCan && byte != kSub) Ground(byte, sink);
  }
}
