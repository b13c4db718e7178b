#include "kit/line/telnet_filter.h"

#include <poll.h>

#include <chrono>

namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kEc = 247, kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTimingMark = 6, kTerminalType = 24,
                  kNaws = 31;
constexpr uint8_t kSend = 1;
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

// As the telnet server: what the door does itself, and what it lets the
// client do.
bool DoorMay(uint8_t option) {
  return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}
bool ClientMay(uint8_t option) {
  return option == kBinary || option == kNaws || option == kTerminalType ||
         option == kSuppressGoAhead;
}

std::string Command(uint8_t command, uint8_t option) {
  return {static_cast<char>(kIac), static_cast<char>(command), static_cast<char>(option)};
}

// The offers: the door echoes and sends no go-ahead (the client's character
// mode), binary both ways, and asks for the window size and terminal type.
constexpr uint8_t kOffers[][2] = {
    {kWill, kEcho}, {kWill, kSuppressGoAhead}, {kWill, kBinary}, {kDo, kBinary},
    {kDo, kNaws},   {kDo, kTerminalType},
};

}  // namespace

std::string TelnetFilter::StartServing() {
  if (serving_) return "";
  serving_ = true;
  std::string offers;
  for (const auto& offer : kOffers) {
    (offer[0] == kWill ? door_ : client_)[offer[1]] = Side::Asked;
    offers += Command(offer[0], offer[1]);
  }
  return offers;
}

bool TelnetFilter::AwaitingAnswers() const {
  for (const auto& offer : kOffers)
    if ((offer[0] == kWill ? door_ : client_)[offer[1]] == Side::Asked) return true;
  return false;
}

void TelnetFilter::Reply(uint8_t command, uint8_t option) { replies_ += Command(command, option); }

void TelnetFilter::RefuseOnce(uint8_t command, uint8_t option) {
  if (refused_[option]) return;
  refused_[option] = true;
  Reply(command == kWill ? kDont : kWont, option);
}

// One side of each option as the telnet server: an answer to an offer is
// taken without a word, a request for what is already so is ignored, a
// change is answered once; so no exchange can go round in a loop.
void TelnetFilter::Serve(uint8_t command, uint8_t option) {
  if (command == kWill || command == kWont) {
    Side& side = client_[option];
    if (command == kWont) {
      if (side == Side::Yes) Reply(kDont, option);
      side = Side::No;
      return;
    }
    if (side == Side::Yes) return;
    if (side == Side::No) {
      if (!ClientMay(option)) return RefuseOnce(command, option);
      Reply(kDo, option);
    }
    side = Side::Yes;
    if (option == kTerminalType)
      replies_ += std::string{static_cast<char>(kIac),          static_cast<char>(kSb),
                              static_cast<char>(kTerminalType), static_cast<char>(kSend),
                              static_cast<char>(kIac),          static_cast<char>(kSe)};
    return;
  }
  if (option == kTimingMark && command == kDo) return Reply(kWont, option);
  Side& side = door_[option];
  if (command == kDont) {
    if (side == Side::Yes) Reply(kWont, option);
    side = Side::No;
    return;
  }
  if (side == Side::Yes) return;
  if (side == Side::No) {
    if (!DoorMay(option)) return RefuseOnce(command, option);
    Reply(kWill, option);
  }
  side = Side::Yes;
}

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
  if (serving_) return Serve(command, option);
  // WONT and DONT need no answer: nothing of the door's is on.
  if (command == kWont || command == kDont) return;
  // A timing mark is a question each time, never an option.
  if (option == kTimingMark && command == kDo) {
    replies_ += std::string{static_cast<char>(kIac), static_cast<char>(kWont), static_cast<char>(option)};
    return;
  }
  if (BbsOption(option)) return;
  RefuseOnce(command, option);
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

void TelnetPort::ServeTelnet(int wait_ms) {
  TelnetFilter& telnet = CallersTelnet();
  const std::string offers = telnet.StartServing();
  if (offers.empty()) return;
  inner_->SendString(offers);
  inner_->Flush();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    Pump();
    if (!telnet.AwaitingAnswers() || inner_->LineDropped()) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd p{inner_->PollDescriptor(), POLLIN, 0};
    if (p.fd < 0) return;
    poll(&p, 1, static_cast<int>(left.count()));
  }
}

TelnetPort* CallersTelnetPort() {
  SerialPort* port = Port();
  while (port) {
    if (auto* telnet = dynamic_cast<TelnetPort*>(port)) return telnet;
    auto* layer = dynamic_cast<PortWrapper*>(port);
    port = layer ? &layer->Inner() : nullptr;
  }
  return nullptr;
}
