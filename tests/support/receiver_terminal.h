#pragma once
// The caller's terminal program during a download: it hands the line to a
// real receiver (lrzsz's rz, rb or rx) on a pty of its own until the
// receiver ends, as terminal programs do, then takes the line back. What the
// receiver read and did not use is gone, as it is for a real caller. On a
// telnet line the terminal follows the telnet rules: a 255 byte is doubled
// towards the door, a doubled one from the door is one 255, and telnet
// commands from the door never reach the receiver.
#include <functional>
#include <string>
#include <vector>

#include "platform/run_program.h"

struct ReceiverRun {
  std::vector<std::string> command;  // e.g. {"rz", "-y"}
  std::string directory;             // where the file arrives
  bool telnet = false;
  int limit_seconds = 60;  // the receiver is stopped after this
  // Called while the receiver runs, with the most milliseconds to take: the
  // sysop's side must be read meanwhile, as a real terminal reads it.
  std::function<void(int ms)> meanwhile;
};

struct Received {
  RunResult result;
  // What the terminal read from the line after the receiver had ended: the
  // door's text, which the caller's screen shows.
  std::string after;
  // Every byte the door sent while the receiver had the line.
  std::string during;
  // Every byte the receiver sent the door.
  std::string sent;
};

// Runs the receiver on `line` (the caller's end: a pty master or a socket).
Received ReceiveOnLine(int line, const ReceiverRun& run);

// Whether lrzsz (and timeout) are installed.
bool LrzszInstalled();
