#pragma once
// The caller's connection inherited on standard input and output, as a Linux
// BBS starts its doors (a pty, sometimes a socket). A tty arrives in cooked
// mode: it is set raw for the call and put back on close and on every way out.
// Closing never closes the inherited descriptors, so a port refresh can open
// the line again.
#include <termios.h>

#include "kit/line/line_port.h"

class FossilPort : public LinePort {
 public:
  // Takes over in_fd/out_fd (standard input and output in the door).
  FossilPort(int in_fd, int out_fd);
  ~FossilPort() override;

  // kFossilSignature when both descriptors are open and usable (input
  // readable, output writable), else 0.
  static int Probe(int in_fd, int out_fd);

  // Sets a tty line raw with the flow control and speed of the open; false
  // when the line is a tty that refuses (it is then left as it was).
  bool Prepare(long speed, int flow_control);

  void Close() override;
  // Every look at the carrier also puts the line back to raw when someone
  // else cooked it: a telnet server that finishes its negotiation after the
  // door started sets its pty's modes (echo, line editing) behind our back.
  bool CarrierLost() override;

 private:
  void KeepRaw();

  int line_in_;
  int line_out_;
  bool open_ = true;
  bool raw_set_ = false;
  termios raw_{};
};

// True when the door's controlling terminal is the caller's own line (a BBS
// that starts the door on a pty): the local screen must then stay headless.
bool CallersLineIsControllingTerminal(int in_fd, int out_fd);
