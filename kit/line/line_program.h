#pragma once
// Running a program on a channel of the door's own: a protocol program that
// sends a file gets one end of a socket pair as its standard input and
// output, never the caller's line itself, and the door relays the bytes. So
// nothing the program does to its descriptors (flushing them, changing their
// modes) can drop bytes on the caller's line, and all it wrote is in the
// door's hands before the door's next byte. An argument vector, never a
// shell line.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_program.h"

struct ChannelRun {
  std::vector<std::string> argv;
  std::string directory;  // empty: the door's
  int stderr_fd = -1;     // the program's standard error; -1: discarded
  // Called again and again while the program runs, with the door's end of
  // the channel (non-blocking) and the most milliseconds a call may take.
  std::function<void(int channel, int max_ms)> relay;
  // True when the program must end (it gets SIGHUP, then SIGTERM, then
  // SIGKILL, two seconds apart).
  std::function<bool()> stop_requested;
  // What the program wrote and the relay had not taken yet, once it ended.
  std::function<void(std::string_view bytes)> leftover;
};

// Runs the program and waits for it; then hands over what it left in the
// channel (until the channel ends, or stays empty for a moment when a child
// of the program still holds it).
RunResult RunOnChannel(const ChannelRun& run);
