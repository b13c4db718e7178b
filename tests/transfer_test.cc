// A real transfer: the caller downloads the listing with Zmodem, the door's
// zdown.bat running lrzsz's sz on the caller's line and the caller's side
// receiving with rz, and Info-ZIP accepts the archive that arrives.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/run_program.h"
#include "support/call_harness.h"
#include "support/feature_call.h"
#include "support/loopback_bbs.h"
#include "support/virtual_terminal.h"

namespace {

bool Installed(const std::string& program) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    if (access((dir + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Writes all of `bytes` to a non-blocking descriptor, unless told to stop.
void WriteAllUnless(int fd, std::string_view bytes, const std::atomic<bool>& stop) {
  while (!bytes.empty() && !stop) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 20);
    } else {
      return;
    }
  }
}

// What follows the sender's last Zmodem header (its ZFIN: a hex header of
// type 08 ending in CR LF) and the "OO" a sender may add: the door's own
// text after the transfer, which the caller's terminal shows.
std::string AfterTheTransfer(const std::string& from_door) {
  size_t fin = from_door.rfind("**\x18" "B08");
  if (fin == std::string::npos) return std::string();
  size_t end = from_door.find('\r', fin);
  if (end == std::string::npos) return std::string();
  end += 1;
  if (end < from_door.size() && (from_door[end] & 0x7F) == '\n') ++end;
  if (from_door.compare(end, 2, "OO") == 0) end += 2;
  return from_door.substr(end);
}

struct Received {
  RunResult result;
  std::string from_door;  // every byte the door sent while the receiver ran
};

// Runs the caller's receiver on a pty of its own and relays the line to it,
// keeping what the door sends. rz reads the line ahead in blocks, so text the
// door writes right after the transfer can vanish inside rz; a caller's
// terminal program shows that text on its screen, and so must the test.
// When the sender ends without its "OO", rz keeps sending ZFIN for half a
// minute; once the door's own text follows the sender's ZFIN the session is
// over, and those headers no longer reach the door as keys at its menu.
Received ReceiveOverRelay(int line, const std::vector<std::string>& command,
                          const std::string& directory) {
  Received got;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return got;
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);  // no echo of the door's bytes back to the door
  tcsetattr(slave, TCSANOW, &raw);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  int stop_pipe[2];
  if (pipe2(stop_pipe, O_CLOEXEC) != 0) {
    close(master);
    close(slave);
    return got;
  }
  std::atomic<bool> stop{false};
  std::thread relay([&] {
    pollfd fds[3] = {{line, POLLIN, 0}, {master, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
    char buffer[4096];
    for (;;) {
      if (poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[2].revents != 0) return;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].revents == 0) continue;
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          std::string_view bytes(buffer, static_cast<size_t>(n));
          if (i == 0) {
            got.from_door.append(bytes);
            WriteAllUnless(master, bytes, stop);
          } else if (AfterTheTransfer(got.from_door).empty()) {
            WriteAllUnless(line, bytes, stop);
          }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          fds[i].fd = -1;  // that side is gone; poll no more on it
        }
      }
    }
  });

  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  RunOptions options;
  options.stdin_fd = slave;
  options.stdout_fd = slave;
  options.stderr_fd = null_fd;
  options.directory = directory;
  got.result = RunProgram(command, options);
  close(null_fd);

  stop = true;
  ssize_t ignored = write(stop_pipe[1], "x", 1);
  (void)ignored;
  relay.join();
  close(stop_pipe[0]);
  close(stop_pipe[1]);
  close(master);
  close(slave);
  return got;
}

}  // namespace

TEST(TransferTest, CallerReceivesDataZipWithZmodem) {
  if (!Installed("sz") || !Installed("rz") || !Installed("unzip") || !Installed("timeout")) {
    GTEST_SKIP() << "lrzsz (sz, rz), unzip or timeout is not installed";
  }
  FeatureCall door(NumberedRecords(40));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("F", " Download the Database : "));
  door.TakeReceived();
  door.Type("y");
  ASSERT_TRUE(door.WaitRaw(" Selection.... ", 20000));
  door.TakeReceived();
  door.Type("z");
  ASSERT_TRUE(door.WaitRaw(" Zmodem Download Beginning"));

  // The caller's side: rz on the line, in a folder of its own.
  const std::string inbox = door.Directory().Path() + "/caller-inbox";
  std::filesystem::create_directory(inbox);
  const Received received =
      ReceiveOverRelay(door.Call().CallerDescriptor(), {"timeout", "60", "rz", "-y"}, inbox);
  door.Screen().Feed(AfterTheTransfer(received.from_door));
  EXPECT_TRUE(received.result.Succeeded()) << "rz ended " << received.result.exit_code;

  ASSERT_TRUE(door.WaitRaw(" Download complete...", 15000)) << door.Screen().Text();
  ASSERT_TRUE(door.AtMenu());
  const std::string archive = inbox + "/DATA.ZIP";
  ASSERT_TRUE(std::filesystem::exists(archive)) << "the file arrives under its own name";
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  RunOptions unzip;
  unzip.stdout_fd = quiet;
  unzip.stderr_fd = quiet;
  EXPECT_TRUE(RunProgram({"unzip", "-t", archive}, unzip).Succeeded());
  close(quiet);
  EXPECT_TRUE(door.Quit());
}

namespace {

// The caller's side of a socket line: a PC terminal fed from the socket,
// answering the door's probes on it.
class SocketCaller {
 public:
  explicit SocketCaller(int fd) : fd_(fd), screen_(25, 80, VirtualTerminal::Encoding::kBytes) {
    screen_.SetAnswerSink([this](std::string_view answer) { Type(std::string(answer)); });
  }
  void Type(const std::string& keys) const {
    ssize_t n = write(fd_, keys.data(), keys.size());
    (void)n;
  }
  // Until the raw bytes since the last wait hold `text` (or, with `shown`,
  // the screen shows it).
  bool WaitRaw(const std::string& text, int timeout_ms = 15000, bool shown = false) {
    const size_t mark = mark_;
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      if (shown && screen_.Contains(text)) {
        mark_ = screen_.Received().size();
        return true;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buffer[4096];
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        screen_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      }
      size_t at = screen_.Received().find(text, mark);
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
    }
    return false;
  }
  VirtualTerminal& Screen() { return screen_; }

 private:
  int fd_;
  VirtualTerminal screen_;
  size_t mark_ = 0;
};

}  // namespace

// The same download with the caller on a socket the BBS handed the door
// (DOOR32.SYS type 2): sz gets the socket as its standard input and output.
TEST(TransferTest, CallerReceivesDataZipOverASocketLine) {
  if (!Installed("sz") || !Installed("rz") || !Installed("unzip") || !Installed("timeout")) {
    GTEST_SKIP() << "lrzsz (sz, rz), unzip or timeout is not installed";
  }
  ScratchDirectory dir;
  dir.CopySample();
  dir.Write("UFO.DAT", RecordFile(NumberedRecords(40)));
  dir.Write("DOOR.CFG", "DOOR32.SYS\r\nSocket BBS\r\nSam\r\nSysop\r\n");
  LoopbackBbs bbs({BbsKind::kDoor32Socket, dir.Path(), {"DOOR.CFG", "CP437"}});
  ASSERT_TRUE(bbs.Started());
  const int line = ConnectLoopback(bbs.Port());
  ASSERT_GE(line, 0);
  SocketCaller caller(line);
  ASSERT_TRUE(caller.WaitRaw("Press (ENTER) to Continue", 15000, true)) << caller.Screen().Text();
  caller.Type("\r");
  ASSERT_TRUE(caller.WaitRaw("Node Number :"));
  caller.Type("F");
  ASSERT_TRUE(caller.WaitRaw(" Download the Database : "));
  caller.Type("y");
  ASSERT_TRUE(caller.WaitRaw(" Selection.... ", 20000));
  caller.Type("z");
  ASSERT_TRUE(caller.WaitRaw(" Zmodem Download Beginning"));

  const std::string inbox = dir.Path() + "/caller-inbox";
  std::filesystem::create_directory(inbox);
  const Received received = ReceiveOverRelay(line, {"timeout", "60", "rz", "-y"}, inbox);
  caller.Screen().Feed(AfterTheTransfer(received.from_door));
  EXPECT_TRUE(received.result.Succeeded()) << "rz ended " << received.result.exit_code;
  ASSERT_TRUE(caller.WaitRaw(" Download complete...")) << caller.Screen().Text();
  ASSERT_TRUE(caller.WaitRaw("Node Number :")) << caller.Screen().Text();

  const std::string archive = inbox + "/DATA.ZIP";
  ASSERT_TRUE(std::filesystem::exists(archive));
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  RunOptions unzip;
  unzip.stdout_fd = quiet;
  unzip.stderr_fd = quiet;
  EXPECT_TRUE(RunProgram({"unzip", "-t", archive}, unzip).Succeeded());
  close(quiet);
  caller.Type("q");
  ASSERT_TRUE(bbs.WaitExit());
  EXPECT_EQ(bbs.ExitCode(), 0);
  close(line);
}
