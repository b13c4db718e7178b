#pragma once
// The telnet protocol between the caller's client and the door, when the
// caller's line is a telnet connection the door reads itself (a socket, or a
// pty the sysop marks TELNET). The BBS negotiated the session before the
// door started, so the door starts no negotiation of its own and changes
// none of the BBS's options (echo stays as it is); what the client sends
// never reaches a prompt.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/line/port_wrapper.h"

class TelnetFilter {
 public:
  // One received byte: the data byte it stands for (0-255), or -1 when it
  // is part of a telnet command. CR NUL and CR LF are one CR; IAC IAC is 255;
  // IAC EC (erase character) is a backspace.
  int Take(uint8_t byte);
  // Answers owed to the client (refusals of options nobody set up), once.
  std::string TakeReplies();
  // The client's window size from its last NAWS report; 0 before one came.
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // The terminal type the client reported, "" when none.
  const std::string& TerminalType() const { return terminal_type_; }

  // Output for a telnet line: every byte 255 doubled.
  static std::string Escape(std::string_view bytes);

 private:
  enum class State { Data, AfterCr, Command, Option, Sub, SubCommand };
  void Negotiate(uint8_t command, uint8_t option);
  void SubNegotiation();

  State state_ = State::Data;
  uint8_t command_ = 0;
  std::string sub_;
  std::string replies_;
  bool refused_[256] = {};
  int columns_ = 0;
  int rows_ = 0;
  std::string terminal_type_;
};

// The filter of the call: one for the whole run, so that a port refresh
// keeps what the client reported and a command split across the refresh.
TelnetFilter& CallersTelnet();

// A caller's line behind the telnet filter: input comes out clean, replies
// go back at once, output has its 255 bytes doubled.
class TelnetPort : public InputFilterPort {
 public:
  explicit TelnetPort(std::unique_ptr<SerialPort> inner);

  void EmptyReceiveBuffer() override;
  void SendString(std::string_view bytes) override;

 private:
  int Filter(uint8_t byte) override;
  // Answers to the client's negotiation go at once, not with the next screen.
  void AfterPump() override;
};
