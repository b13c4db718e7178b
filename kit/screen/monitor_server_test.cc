/*
 * Plays both sides of the socket in one thread: the test is the door and also the monitors that
 * connect to it. Connect and Send act from the client's end, and Messages then runs the door's
 * service and screen calls between non-blocking reads, so nothing the clients sent is handled
 * until the test asks for it. The server, the screen, the key queue and the patience outlive a
 * single test, which is why the fixture resets them around each one. Every test runs inside a
 * scratch directory, because the socket's path is taken from the working directory.
 */
#include "kit/screen/monitor_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "dropfiles/caller_record.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/monitor_protocol.h"
#include "testsupport/scratch_dir.h"

namespace {

// The server works in the door's directory: the test's scratch directory.
class MonitorServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    Screen().Reset();
    ResetLocalKeys();
  }
  // The server stops before the working directory changes back, while NODES still means the
  // scratch one. The patience is restored here so that a test's short value cannot reach the next
  // test.
  void TearDown() override {
    StopListeningForMonitors();
    SetMonitorPatience(kMonitorPatienceMilliseconds);
    ResetLocalKeys();
    for (int fd : clients_) close(fd);
    [[maybe_unused]] int rc = chdir(previous_.c_str());
  }

  // Succeeds as soon as the kernel queues the connection, before the door has accepted it, so one
  // thread can do both. The descriptor then belongs to clients_ and TearDown closes it; a test
  // that closes one itself must take it out of the list.
  int Connect(int node) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = monitor::SocketPath(node);
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    clients_.push_back(fd);
    return fd;
  }
  // A failed assertion leaves only this helper, not the test that called it.
  static void Send(int fd, char type, std::string_view payload = "") {
    std::string bytes = monitor::Encode(type, payload);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Every message waiting for the client, served by the door meanwhile.
  static std::vector<monitor::Message> Messages(int fd, std::string& buffer, bool* closed = nullptr) {
    // Several rounds are needed because a monitor gets its next frame only after taking the last.
    // Zero from recv means the door closed the connection; -1 means only that nothing is waiting,
    // and leaves closed alone. The caller keeps buffer, so a message cut short here can be
    // completed by the next call.
    for (int i = 0; i < 5; ++i) {
      ServiceMonitors();
      Screen().Present();
      char chunk[65536];
      ssize_t n;
      while ((n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) buffer.append(chunk, static_cast<size_t>(n));
      if (n == 0 && closed) *closed = true;
      usleep(2000);
    }
    std::vector<monitor::Message> out;
    while (auto m = monitor::TakeMessage(buffer)) out.push_back(*m);
    return out;
  }
  // The role is a raw byte of value 1 (has the keys) or 0 (watches), not the digit.
  static bool HasRole(const std::vector<monitor::Message>& messages, char role) {
    for (const auto& m : messages)
      if (m.type == monitor::kRole && m.payload == std::string(1, role)) return true;
    return false;
  }
  static bool HasType(const std::vector<monitor::Message>& messages, char type) {
    for (const auto& m : messages)
      if (m.type == type) return true;
    return false;
  }

  ScratchDir dir_;
  std::string previous_;
  std::vector<int> clients_;
};

TEST_F(MonitorServerTest, ThePrivateSocketIsRemovedAtTheEnd) {
  ASSERT_TRUE(ListenForMonitors(7));
  struct stat st {};
  ASSERT_EQ(lstat("NODES/7.sock", &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  StopListeningForMonitors();
  EXPECT_NE(lstat("NODES/7.sock", &st), 0);
}

TEST_F(MonitorServerTest, ADeadDoorsSocketIsReplacedALiveOneIsLeft) {
  mkdir("NODES", 0755);
  auto bound = [](const char* path, bool listening) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (listening) listen(fd, 1);
    return fd;
  };
  // Closing a bound socket does not remove its file, so the path stays with nobody behind it.
  close(bound("NODES/7.sock", false));  // what a killed door leaves
  int live = bound("NODES/8.sock", true);
  EXPECT_FALSE(ListenForMonitors(8)) << "another door serves node 8";
  struct stat st {};
  EXPECT_EQ(lstat("NODES/8.sock", &st), 0) << "and its socket stays";
  ASSERT_TRUE(ListenForMonitors(7));
  EXPECT_GE(Connect(7), 0);
  close(live);
  // Something else of that name is never removed.
  StopListeningForMonitors();
  WriteWholeFile(dir_.File("NODES/9.sock"), "not a socket");
  EXPECT_FALSE(ListenForMonitors(9));
  EXPECT_EQ(ReadWholeFile(dir_.File("NODES/9.sock")), "not a socket");
}

TEST_F(MonitorServerTest, TheFirstMonitorHasTheKeysTheOthersWatch) {
  ASSERT_TRUE(ListenForMonitors(7));
  Screen().Write("hello");
  int first = Connect(7), second = Connect(7);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // The first attach is served before the second is sent, which settles who gets the keys.
  Send(first, monitor::kAttach);
  std::string first_buffer, second_buffer;
  auto to_first = Messages(first, first_buffer);
  Send(second, monitor::kAttach);
  auto to_second = Messages(second, second_buffer);
  EXPECT_TRUE(HasRole(to_first, 1));
  EXPECT_TRUE(HasRole(to_second, 0));
  EXPECT_TRUE(HasType(to_second, monitor::kFullFrame));
  EXPECT_EQ(AttachedMonitors(), 2);

  Send(second, monitor::kKey, "w");
  // The length is given because the key starts with a zero byte; without it the string would be
  // empty. The watcher's key went first, so had it been accepted it would be read ahead of this
  // one.
  Send(first, monitor::kKey, std::string("\0\x48", 2));
  Messages(first, first_buffer);
  EXPECT_EQ(ReadLocalKey(), std::string("\0\x48", 2));
  EXPECT_EQ(ReadLocalKey(), "") << "the watcher's key went nowhere";

  // A change goes to both as the cells that changed.
  Screen().Write("!");
  to_second = Messages(second, second_buffer);
  EXPECT_TRUE(HasType(to_second, monitor::kDiffFrame));

  // The first leaves: the keys pass on.
  close(first);
  // Otherwise TearDown would close the number again, perhaps after it was given to another file.
  clients_.erase(clients_.begin());
  to_second = Messages(second, second_buffer);
  EXPECT_TRUE(HasRole(to_second, 1));
  EXPECT_EQ(AttachedMonitors(), 1);
}

TEST_F(MonitorServerTest, AMonitorThatStopsReadingIsDropped) {
  SetMonitorPatience(100);
  ASSERT_TRUE(ListenForMonitors(7));
  int stuck = Connect(7), reading = Connect(7);
  ASSERT_GE(stuck, 0);
  int small = 4096;
  setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  Send(stuck, monitor::kAttach);
  Send(reading, monitor::kAttach);
  std::string buffer;
  Messages(reading, buffer);
  ASSERT_EQ(AttachedMonitors(), 2);
  // Whole screens changing, until the stuck one's queue has waited too long.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // ServiceMonitors is not called in this loop, so the stuck monitor must be dropped without it.
  // The deadline turns a monitor that is never dropped into a failed check instead of a hang. The
  // letter changes each round (A, B, up to Z, then A again), so there is always something new to
  // send.
  for (int round = 0; AttachedMonitors() == 2 && std::chrono::steady_clock::now() < until; ++round) {
    for (int i = 0; i < 23; ++i) Screen().Write(std::string(79, static_cast<char>('A' + round % 26)) + "\r\n");
    Screen().Present();
    char chunk[65536];
    // Emptied every round, so this monitor's frames do not outwait the 100 ms as well.
    while (recv(reading, chunk, sizeof chunk, MSG_DONTWAIT) > 0) {
    }
    usleep(5000);
  }
  EXPECT_EQ(AttachedMonitors(), 1) << "the stuck monitor is gone, the reading one stays";
}

TEST_F(MonitorServerTest, InfoAnswersAndWhatIsNoMonitorIsDropped) {
  Caller.NodeNumber = 7;
  Caller.UserName = "ADA WATCHER";
  Caller.TimeLeft = 42;
  ASSERT_TRUE(ListenForMonitors(7));
  Screen().Write("Your choice? ");
  int asking = Connect(7);
  Send(asking, monitor::kAskInfo);
  std::string buffer;
  bool closed = false;
  auto answer = Messages(asking, buffer, &closed);
  // Exactly one message: a client that only asks gets no role and no frame.
  ASSERT_EQ(answer.size(), 1u);
  ASSERT_EQ(answer[0].type, monitor::kInfo);
  auto info = monitor::DecodeInfo(answer[0].payload);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->caller, "ADA WATCHER");
  EXPECT_EQ(info->minutes_left, 42);
  // No place is set in this test; the answer is the text on the screen without its trailing blank.
  EXPECT_EQ(info->where, "Your choice?");
  EXPECT_TRUE(closed);

  // One is a well-formed message of an unknown type, the other 5000 bytes that never went through
  // Encode.
  for (std::string junk : {monitor::Encode('?', "x"), std::string(5000, 'K')}) {
    int fd = Connect(7);
    ASSERT_EQ(write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
    buffer.clear();
    closed = false;
    Messages(fd, buffer, &closed);
    EXPECT_TRUE(closed) << junk.size();
  }
  EXPECT_EQ(ReadLocalKey(), "");
  Caller = CallerRecord{};
}

}  // namespace
