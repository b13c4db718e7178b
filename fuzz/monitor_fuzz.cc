// The monitor protocol as a monitor sends it to a running door, over the
// node's own socket.
// Invariant: the door keeps serving, takes no more keys than the monitor
// sent key messages (each one or two bytes), and answers in whole messages
// of its own types; a message taken off a buffer is the bytes it came as.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/monitor_protocol.h"
#include "kit/screen/monitor_server.h"

namespace {

constexpr int kNode = 3;

int Connect() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = monitor::SocketPath(kNode);
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool FromTheDoor(char type) {
  for (char t : {monitor::kFullFrame, monitor::kDiffFrame, monitor::kRole, monitor::kRunShell,
                 monitor::kInfo, monitor::kRefused})
    if (t == type) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool listening = [] {
    if (chdir(ScratchFolder().c_str()) != 0) return false;
    SetMonitorPatience(50);
    return ListenForMonitors(kNode);
  }();
  FUZZ_CHECK(listening, "the door does not listen");
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // The messages as the door's reader takes them off its buffer.
  std::string buffer = bytes;
  std::size_t taken = 0, keys_sent = 0;
  while (auto m = monitor::TakeMessage(buffer)) {
    const std::string again = monitor::Encode(m->type, m->payload);
    FUZZ_CHECK(bytes.compare(taken, again.size(), again) == 0, Visible(bytes));
    taken += again.size();
    keys_sent += m->type == monitor::kKey;
  }
  FUZZ_CHECK(taken + buffer.size() == bytes.size(), Visible(bytes));

  ResetLocalKeys();
  const int fd = Connect();
  FUZZ_CHECK(fd >= 0, "no connection");
  std::size_t written = 0;
  std::string answer;
  for (int round = 0; round < 40; ++round) {
    if (written < bytes.size()) {
      const ssize_t n =
          send(fd, bytes.data() + written, bytes.size() - written, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (written == bytes.size()) shutdown(fd, SHUT_WR);
    }
    ServiceMonitors();
    Screen().Present();
    char chunk[65536];
    ssize_t n;
    while ((n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
      answer.append(chunk, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
  }
  close(fd);
  for (int i = 0; i < 3; ++i) ServiceMonitors();
  FUZZ_CHECK(ListeningForMonitors(), "the door stopped listening");

  std::size_t keys = 0;
  while (LocalKeyWaiting()) {
    const std::string key = ReadLocalKey();
    FUZZ_CHECK(key.size() == 1 || key.size() == 2, Visible(key));
    ++keys;
  }
  FUZZ_CHECK(keys <= keys_sent,
             std::to_string(keys) + " keys from " + std::to_string(keys_sent) + " key messages");
  while (auto m = monitor::TakeMessage(answer))
    FUZZ_CHECK(FromTheDoor(m->type), std::string(1, m->type));
  return 0;
}
