#include "kit/line/telnet_filter.h"

namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kEc = 247, kSe = 240;
constexpr uint8_t kTimingMark = 6, kTerminalType = 24, kNaws = 31;
constexpr uint8_t kCr = 13, kLf = 10;
// A subnegotiation longer than any the door reads is cut (the rest dropped).
constexpr size_t kMaxSub = 64;

// Options a BBS sets up with the client: a WILL or DO of one of them is the
// client's late answer to the BBS and is left unanswered, or the option
// would be negotiated afresh (echo above all).
bool BbsOption(uint8_t option) {
  switch (option) {
    case 0:   // binary
    case 1:   // echo
    case 3:   // suppress go-ahead
    case 5:   // status
    case 24:  // terminal type
    case 31:  // window size
    case 32:  // terminal speed
    case 33:  // flow control
    case 34:  // line mode
    case 35:  // X display
    case 36:  // environment
    case 39:  // new environment
    case 42:  // charset
      return true;
    default:
      return false;
  }
}

}  // namespace

int TelnetFilter::Take(uint8_t byte) {
  switch (state_) {
    case State::AfterCr:
      state_ = State::Data;
      if (byte == 0 || byte == kLf) return -1;
      [[fallthrough]];
    case State::Data:
      if (byte == kIac) {
        state_ = State::Command;
        return -1;
      }
      if (byte == kCr) state_ = State::AfterCr;
      return byte;
    case State::Command:
      state_ = State::Data;
      if (byte == kIac) return kIac;
      if (byte >= kWill && byte <= kDont) {
        command_ = byte;
        state_ = State::Option;
      } else if (byte == kSb) {
        sub_.clear();
        state_ = State::Sub;
      } else if (byte == kEc) {
        return 8;
      }
      return -1;  // NOP, DM, BRK, IP, AO, AYT, EL, GA, a stray SE
    case State::Option:
      state_ = State::Data;
      Negotiate(command_, byte);
      return -1;
    case State::Sub:
      if (byte == kIac) state_ = State::SubCommand;
      else if (sub_.size() < kMaxSub) sub_ += static_cast<char>(byte);
      return -1;
    case State::SubCommand:
      if (byte == kIac) {
        if (sub_.size() < kMaxSub) sub_ += static_cast<char>(kIac);
        state_ = State::Sub;
      } else {
        // SE ends it; anything else is a broken client: take what came.
        if (byte == kSe) SubNegotiation();
        state_ = State::Data;
      }
      return -1;
  }
  return -1;
}

void TelnetFilter::Negotiate(uint8_t command, uint8_t option) {
  // WONT and DONT need no answer: nothing of the door's is on.
  if (command == kWont || command == kDont) return;
  // A timing mark is a question each time, never an option.
  if (option == kTimingMark && command == kDo) {
    replies_ += std::string{static_cast<char>(kIac), static_cast<char>(kWont), static_cast<char>(option)};
    return;
  }
  if (BbsOption(option) || refused_[option]) return;
  refused_[option] = true;
  replies_ += std::string{static_cast<char>(kIac), static_cast<char>(command == kWill ? kDont : kWont),
                          static_cast<char>(option)};
}

void TelnetFilter::SubNegotiation() {
  if (sub_.empty()) return;
  const auto at = [&](size_t i) { return static_cast<uint8_t>(sub_[i]); };
  if (at(0) == kNaws && sub_.size() >= 5) {
    columns_ = at(1) * 256 + at(2);
    rows_ = at(3) * 256 + at(4);
  } else if (at(0) == kTerminalType && sub_.size() >= 2 && at(1) == 0) {
    terminal_type_ = sub_.substr(2);
  }
}

std::string TelnetFilter::TakeReplies() {
  std::string out;
  out.swap(replies_);
  return out;
}

std::string TelnetFilter::Escape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  for (char c : bytes) {
    out += c;
    if (static_cast<uint8_t>(c) == kIac) out += c;
  }
  return out;
}

TelnetFilter& CallersTelnet() {
  static TelnetFilter filter;
  return filter;
}

TelnetPort::TelnetPort(std::unique_ptr<SerialPort> inner) : InputFilterPort(std::move(inner)) {}

int TelnetPort::Filter(uint8_t byte) { return CallersTelnet().Take(byte); }

void TelnetPort::AfterPump() {
  std::string replies = CallersTelnet().TakeReplies();
  if (!replies.empty()) {
    inner_->SendString(replies);
    inner_->Flush();
  }
}

void TelnetPort::EmptyReceiveBuffer() {
  // Through the filter, so that a command in the middle is not taken for data.
  Pump();
  DropFiltered();
}

void TelnetPort::SendString(std::string_view bytes) {
  if (bytes.find(static_cast<char>(kIac)) == std::string_view::npos) inner_->SendString(bytes);
  else inner_->SendString(TelnetFilter::Escape(bytes));
}
