#pragma once
// The caller's ENTER key as the door knows it: one CR. Terminals and telnet
// servers send it as CR, CR LF, CR NUL or a lone LF (a pty behind a telnet
// server gets LF); each of these is one CR, so an answer ends once.
#include <cstdint>

class EnterKeys {
 public:
  // The byte as the door takes it, or -1 when it is the tail of an ENTER.
  int Take(uint8_t byte) {
    const bool after_cr = after_cr_;
    after_cr_ = byte == '\r';
    if (after_cr && (byte == '\n' || byte == 0)) return -1;
    return byte == '\n' ? '\r' : byte;
  }

 private:
  bool after_cr_ = false;
};
