#pragma once
// What a running door and a sysop's monitor say to each other over the
// node's socket: messages of one type byte, a two-byte length (low byte
// first) and the payload. Screens go out as a whole (cells and cursor) or as
// the runs of cells that changed since the last one sent.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/screen/local_screen.h"

namespace monitor {

// The door's socket for a node, relative to the door's directory.
std::string SocketPath(int node);
constexpr const char* kSocketDirectory = "NODES";

// From the door.
constexpr char kFullFrame = 'F';  // every cell, then the cursor
constexpr char kDiffFrame = 'D';  // the cursor, then runs of changed cells
constexpr char kRole = 'R';       // one byte: 1 the keys are this monitor's, 0 watching
constexpr char kRunShell = 'S';   // run the sysop's shell now; answer kShellDone
constexpr char kInfo = 'I';       // node, caller, minutes left, where: fields split by TAB
constexpr char kRefused = 'X';    // text; the door closes the connection
// From a monitor.
constexpr char kAskInfo = 'L';    // answered with kInfo, then closed
constexpr char kAttach = 'A';     // frames from now on
constexpr char kKey = 'K';        // a PC key string (one or two bytes)
constexpr char kShellDone = 'Z';

constexpr size_t kHeaderSize = 3;
constexpr size_t kMaxPayload = 65535;

using Cells = std::array<Cell, kScreenRows * kScreenColumns>;

struct Cursor {
  int row = 1;
  int column = 1;
  bool visible = true;
  bool operator==(const Cursor&) const = default;
};

struct Message {
  char type = 0;
  std::string payload;
};

std::string Encode(char type, std::string_view payload);

// Takes the first whole message off the front of `buffer`. Nothing when the
// buffer holds only part of one.
std::optional<Message> TakeMessage(std::string& buffer);

std::string FullFrame(const Cells& cells, Cursor cursor);
// Empty when nothing changed.
std::string DiffFrame(const Cells& before, const Cells& after, Cursor cursor);

// Applies a frame's payload; false (and the screen as it was) when the
// payload is malformed.
bool ApplyFrame(char type, std::string_view payload, Cells& cells, Cursor& cursor);

struct NodeInfo {
  int node = 0;
  std::string caller;
  int minutes_left = 0;
  std::string where;
};
std::string EncodeInfo(const NodeInfo& info);
std::optional<NodeInfo> DecodeInfo(std::string_view payload);

}  // namespace monitor
