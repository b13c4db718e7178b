#pragma once
// The telnet protocol between the caller's client and the door, when the
// caller's line is a telnet connection the door reads itself (a socket, or a
// pty the sysop marks TELNET). Behind a BBS or telnetd, which negotiated the
// session before the door started, the door starts no negotiation of its
// own and changes none of their options (echo stays as it is). With the
// word TELNET the door is the caller's telnet server: it offers character
// mode (it echoes, no go-ahead), binary both ways, the window size and the
// terminal type, and answers the client as one side of each option, so
// nothing is negotiated twice and nothing offered is refused. What the
// client sends never reaches a prompt.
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

  // The door as the telnet server: the offers to send (once; "" after the
  // first call). From then on the client's answers are taken as answers.
  std::string StartServing();
  bool Serving() const { return serving_; }
  // An offer the client has not answered yet.
  bool AwaitingAnswers() const;

  // Output for a telnet line: every byte 255 doubled.
  static std::string Escape(std::string_view bytes);

 private:
  enum class State { Data, AfterCr, Command, Option, Sub, SubCommand };
  // Where one side of an option stands (the door's side, the client's).
  enum class Side : uint8_t { No, Asked, Yes };
  void Negotiate(uint8_t command, uint8_t option);
  void Serve(uint8_t command, uint8_t option);
  void Reply(uint8_t command, uint8_t option);
  void RefuseOnce(uint8_t command, uint8_t option);
  void SubNegotiation();

  State state_ = State::Data;
  uint8_t command_ = 0;
  std::string sub_;
  std::string replies_;
  bool refused_[256] = {};
  bool serving_ = false;
  Side door_[256] = {};
  Side client_[256] = {};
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

  // Sends the telnet server's offers and takes the client's answers for at
  // most `wait_ms` milliseconds, less when all have come. Typed keys that
  // arrive meanwhile stay for the kit.
  void ServeTelnet(int wait_ms);

  void EmptyReceiveBuffer() override;
  void SendString(std::string_view bytes) override;

 private:
  int Filter(uint8_t byte) override;
  // Answers to the client's negotiation go at once, not with the next screen.
  void AfterPump() override;
};

// The telnet layer of the installed caller's line (under the character-set
// layer), or nullptr when the line has none.
TelnetPort* CallersTelnetPort();
