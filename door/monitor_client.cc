/*
 * Talks to running doors over their Unix sockets. Listing scans the socket directory, asks each
 * node found there for its info and prints a table of those that answer in time. Watching attaches
 * to one node and then loops: messages that have arrived update the local screen, the screen is
 * presented, and poll waits for the socket or the keyboard. Each connection has one receive
 * buffer, which can hold part of a message or several, so WatchNode hands the same buffer from
 * FirstMessage on to Watch.
 */
#include "door/monitor_client.h"

#include <dirent.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/screen/cp437.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/monitor_protocol.h"
#include "kit/screen/sysop_terminal.h"
#include "platform/shown_text.h"

namespace {

constexpr int kAnswerMilliseconds = 3000;
constexpr const char* kTerminal = "/dev/tty";

// Gives the connected descriptor, which the caller must close, or -1 with the errno in *error. The
// errno is saved before close(), which may change it.
int Connect(int node, int* error) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = monitor::SocketPath(node);
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes, so the loop goes on from `done`. MSG_NOSIGNAL turns a
    // hang-up into an error return instead of a SIGPIPE that would end the program.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else return false;
  }
  return true;
}

// Reads into `buffer`, waiting up to `ms`. False at end of file or on an error.
bool Receive(int fd, std::string& buffer, int ms) {
  pollfd p{fd, POLLIN, 0};
  int ready = poll(&p, 1, ms);
  // An interrupted wait and a time-out both return true with nothing added, so true does not mean
  // that data came; FirstMessage keeps its own deadline for that reason.
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char chunk[8192];
  ssize_t n = recv(fd, chunk, sizeof chunk, 0);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  buffer.append(chunk, static_cast<size_t>(n));
  return true;
}

// The first message within the answer time; nothing on silence or hang-up.
std::optional<monitor::Message> FirstMessage(int fd, std::string& buffer) {
  // One deadline covers the whole message, so a door that sends a few bytes at a time cannot
  // stretch the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
  for (;;) {
    if (auto message = monitor::TakeMessage(buffer)) return message;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Receive(fd, buffer, static_cast<int>(left.count()))) return std::nullopt;
  }
}

std::optional<monitor::NodeInfo> AskNode(int node) {
  int error = 0;
  int fd = Connect(node, &error);
  if (fd < 0) return std::nullopt;
  std::string buffer;
  std::optional<monitor::NodeInfo> info;
  if (SendAll(fd, monitor::Encode(monitor::kAskInfo, ""))) {
    auto message = FirstMessage(fd, buffer);
    if (message && message->type == monitor::kInfo) info = monitor::DecodeInfo(message->payload);
  }
  close(fd);
  return info;
}

// The node numbers that have a socket in NODES, in order.
std::vector<int> NodesWithSockets() {
  std::vector<int> nodes;
  DIR* dir = opendir(monitor::kSocketDirectory);
  if (dir == nullptr) return nodes;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // The shortest name is one digit and ".sock". "12.sock" gives 12, while "a.sock" and
    // "123456.sock" are passed over; with five digits at most, stoi cannot overflow.
    if (name.size() < 6 || name.compare(name.size() - 5, 5, ".sock") != 0) continue;
    std::string number = name.substr(0, name.size() - 5);
    if (number.empty() || number.size() > 5 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    nodes.push_back(std::stoi(number));
  }
  closedir(dir);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

std::string Note(int node, bool keys) {
  std::string note = " Node " + std::to_string(node) + ": ";
  note += keys ? "your keys go to the door" : "watching (another monitor has the keys)";
  return note + "   Ctrl-] detaches ";
}


enum class Ending { kDetached, kCallEnded, kTerminalGone, kBadDoor };

// The watch itself, on the attached terminal.
Ending Watch(int node, int fd, std::string& buffer) {
  monitor::Cells cells = Screen().Cells();
  monitor::Cursor cursor;
  bool keys = false;
  SetSysopTerminalNote(Note(node, keys).c_str());
  for (;;) {
    // Takes every complete message before drawing, so a burst of frames costs a single Present.
    while (auto message = monitor::TakeMessage(buffer)) {
      switch (message->type) {
        case monitor::kFullFrame:
        case monitor::kDiffFrame:
          if (!monitor::ApplyFrame(message->type, message->payload, cells, cursor)) return Ending::kBadDoor;
          Screen().SetCells(cells);
          Screen().SetCursor(cursor.row, cursor.column);
          Screen().SetCursorVisible(cursor.visible);
          break;
        case monitor::kRole:
          // The role is the first payload byte: 1 gives the keys, and any other value or an empty
          // payload takes them away.
          keys = !message->payload.empty() && message->payload[0] == 1;
          SetSysopTerminalNote(Note(node, keys).c_str());
          break;
        case monitor::kRunShell:
          RunShellOnSysopTerminal();
          if (!SendAll(fd, monitor::Encode(monitor::kShellDone, ""))) return Ending::kCallEnded;
          break;
        default:
          break;
      }
    }
    Screen().Present();

    pollfd fds[2] = {{fd, POLLIN, 0}, {SysopTerminalDescriptor(), POLLIN, 0}};
    // Once a second at least, so a changed window size is followed.
    int ready = poll(fds, 2, 1000);
    if (ready < 0 && errno != EINTR) return Ending::kTerminalGone;
    // Tests for any event rather than POLLIN alone, so a hang-up also reaches Receive, which
    // reports end of file as false. The wait is 0 because poll has already done the waiting.
    if (fds[0].revents != 0 && !Receive(fd, buffer, 0)) return Ending::kCallEnded;
    if (fds[1].revents != 0 || LocalKeyWaiting()) {
      while (LocalKeyWaiting()) {
        std::string key = ReadLocalKey();
        // Reading a key can reveal that the terminal is gone, so this is checked before the key is
        // used, and again once the loop ends.
        if (!SysopTerminalAttached()) return Ending::kTerminalGone;
        if (key.empty()) break;
        // Compared before `keys` is looked at, so a monitor that merely watches can detach too.
        if (key.size() == 1 && key[0] == kDetachKey) return Ending::kDetached;
        // Without the keys, what is typed is read and dropped rather than saved for a later change
        // of role.
        if (keys && !SendAll(fd, monitor::Encode(monitor::kKey, key))) return Ending::kCallEnded;
      }
      if (!SysopTerminalAttached()) return Ending::kTerminalGone;
    }
  }
}

}  // namespace

std::string NameForTerminal(std::string_view name, bool utf8, size_t width) {
  std::string shown;
  size_t cells = 0;
  if (utf8) {
    // Every byte as the PC shows it, as the door's own screen does: a
    // control byte is a glyph there, never a control.
    for (char c : name) {
      AppendUtf8(shown, Cp437ToUnicode(static_cast<uint8_t>(c)));
      ++cells;
    }
  } else {
    shown = ShownText(name);
    // ShownText can lengthen the text, since a control byte becomes four characters (\xHH), so the
    // cells are counted on its result.
    cells = shown.size();
  }
  if (cells < width) shown.append(width - cells, ' ');
  return shown;
}

int ListMonitoredNodes() {
  std::vector<monitor::NodeInfo> running;
  for (int node : NodesWithSockets())
    if (auto info = AskNode(node)) running.push_back(*info);
  if (running.empty()) {
    std::printf("No node is running here.\n");
    return 0;
  }
  // Names and places come from the doors, which got them from outside.
  setlocale(LC_CTYPE, "");
  // Needs the setlocale above: until then the program runs in the C locale, whatever the
  // environment says.
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::printf("Node  Caller                     Left  Where\n");
  // The caller's name is cut to 25 bytes before the conversion, so the cut cannot split a UTF-8
  // glyph.
  for (const auto& info : running)
    std::printf("%4d  %s %5d  %s\n", info.node,
                NameForTerminal(std::string_view(info.caller).substr(0, 25), utf8, 25).c_str(),
                info.minutes_left, NameForTerminal(info.where, utf8, 0).c_str());
  return 0;
}

int WatchNode(int node) {
  if (node < 0) {
    std::fprintf(stderr, "Usage: zarkane MONITOR [node]\n");
    return 2;
  }
  int error = 0;
  int fd = Connect(node, &error);
  if (fd < 0) {
    // ENOENT means that there is no socket file, ECONNREFUSED that the file is there but nobody
    // listens on it; both read as a node that is not running.
    if (error == EACCES || error == EPERM)
      std::fprintf(stderr, "Not allowed to watch node %d.\n", node);
    else if (error == ENOENT || error == ECONNREFUSED)
      std::fprintf(stderr, "Node %d is not running.\n", node);
    else
      std::fprintf(stderr, "Node %d: %s\n", node, std::strerror(error));
    return 1;
  }
  std::string buffer;
  // A door that refuses answers at once and closes, perhaps before the
  // request is through: its answer is read whatever the send said.
  SendAll(fd, monitor::Encode(monitor::kAttach, ""));
  auto first = FirstMessage(fd, buffer);
  if (!first || first->type == monitor::kRefused) {
    std::fprintf(stderr, "Node %d: %s\n", node, first ? first->payload.c_str() : "no answer from the door.");
    close(fd);
    return 1;
  }
  // The message goes back in front; the watch reads it first.
  buffer = monitor::Encode(first->type, first->payload) + buffer;

  if (!AttachSysopTerminal(kTerminal)) {
    std::fprintf(stderr, "zarkane MONITOR needs a terminal.\n");
    close(fd);
    return 1;
  }
  Ending ending;
  {
    // The guard's scope ends before the switch below, so the terminal is given back before the
    // closing messages are printed.
    SysopTerminalGuard guard;
    ending = Watch(node, fd, buffer);
  }
  close(fd);
  switch (ending) {
    case Ending::kDetached:
      std::printf("Left node %d; the call goes on.\n", node);
      return 0;
    case Ending::kCallEnded:
      std::printf("The call on node %d has ended.\n", node);
      return 0;
    case Ending::kTerminalGone:
      return 1;
    case Ending::kBadDoor:
      std::fprintf(stderr, "Node %d sent a screen that makes no sense.\n", node);
      return 1;
  }
  return 1;
}
