// Our netmail carried by real FidoNet software over loopback: a *.MSG tosser
// exports the file-attach messages and a binkp mailer delivers message and
// archive to the other node, whose exchanger then tosses the sightings.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "platform/run_program.h"
#include "records/record_file.h"
#include "support/exchanger_network.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The program's full path, or "" when it is not installed.
std::string Installed(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/usr/bin:/sbin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string candidate = path.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// A loopback port nobody listens on right now.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

bool Listening(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(s);
  return ok;
}

// One FidoNet system: its exchanger's door directory plus the tosser's and
// the mailer's folders and configuration.
struct FidoSystem {
  TestNode door;
  std::string root;
  int port = 0;
  std::string Prefs() const { return root + "/crashmail.prefs"; }
  std::string Binkd() const { return root + "/binkd.cfg"; }
};

FidoSystem MakeSystem(const std::string& root, int node, int port) {
  FidoSystem s;
  s.root = root;
  s.port = port;
  for (const char* d : {"log", "data", "outbound", "tmp", "bad", "run", "inbound-nonsecure"})
    fs::create_directories(root + "/" + d);
  s.door = MakeTestNode(root + "/door", 99, 99, node);
  return s;
}

void Configure(const FidoSystem& self, int self_node, const FidoSystem& peer, int peer_node) {
  const std::string me = "99:99/" + std::to_string(self_node), it = "99:99/" + std::to_string(peer_node);
  const std::string& r = self.root;
  WriteWholeFile(self.Prefs(),
                 "SYSOP \"lab sysop\"\n"
                 "LOGFILE \"" + r + "/log/crashmail.log\"\n"
                 "DUPEFILE \"" + r + "/data/crashmail.dupes\" 200\n"
                 "DEFAULTZONE 99\n"
                 "INBOUND \"" + self.door.Inbound() + "\"\n"
                 "OUTBOUND \"" + r + "/outbound\"\n"
                 "TEMPDIR \"" + r + "/tmp\"\n"
                 "CREATEPKTDIR \"" + r + "/tmp\"\n"
                 "PACKETDIR \"" + r + "/outbound\"\n"
                 "STATSFILE \"" + r + "/data/crashmail.stats\"\n"
                 "ALLOWKILLSENT\n"
                 "AKA " + me + ".0\n"
                 "DOMAIN \"fidonet\"\n"
                 "NODE " + it + ".0 \"\" \"\"\n"
                 "ROUTE \"" + it + ".*\" \"" + it + ".0\" " + me + ".0\n"
                 "NETMAIL \"NETMAIL\" " + me + ".0 MSG \"" + self.door.Netmail() + "\"\n"
                 "AREA \"BAD\" " + me + ".0 MSG \"" + r + "/bad\"\n");
  WriteWholeFile(self.Binkd(),
                 "log " + r + "/log/binkd.log\n"
                 "domain fidonet " + r + "/outbound 99\n"
                 "address " + me + "@fidonet\n"
                 "sysname \"node" + std::to_string(self_node) + "\"\n"
                 "sysop \"lab sysop\"\n"
                 "location \"loopback\"\n"
                 "nodeinfo 115200,TCP,BINKP\n"
                 "listen 127.0.0.1:" + std::to_string(self.port) + "\n"
                 "bindaddr 127.0.0.1\n"
                 "pid-file " + r + "/run/binkd.pid\n"
                 "inbound " + self.door.Inbound() + "\n"
                 "inbound-nonsecure " + r + "/inbound-nonsecure\n"
                 "temp-inbound " + r + "/tmp\n"
                 "node " + it + "@fidonet 127.0.0.1:" + std::to_string(peer.port) + " somepassword\n");
}

int RunLogged(const std::vector<std::string>& argv, const std::string& log) {
  int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  RunOptions options;
  options.stdin_fd = in;
  options.stdout_fd = out;
  options.stderr_fd = out;
  const RunResult r = RunProgram(argv, options);
  close(out);
  close(in);
  return r.outcome == RunOutcome::kExited ? r.exit_code : -1;
}

TEST(ZarkpostFidonetTest, CrashmailAndBinkdCarryOurSightings) {
  const std::string crashmail = Installed("crashmail"), binkd = Installed("binkd");
  if (crashmail.empty() || binkd.empty())
    GTEST_SKIP() << "crashmail and binkd are not installed (scripts/deps.sh installs them): "
                    "the run over real FidoNet software is skipped";
  ScratchDir root;
  const int port1 = FreePort();
  int port2 = FreePort();
  while (port2 == port1) port2 = FreePort();
  FidoSystem one = MakeSystem(root.File("node1"), 1, port1);
  FidoSystem two = MakeSystem(root.File("node2"), 2, port2);
  Configure(one, 1, two, 2);
  Configure(two, 2, one, 1);
  WriteNodeList(one.door, {&two.door});
  WriteNodeList(two.door, {&one.door});
  const std::string log = root.File("programs.log");

  SaveNewSighting(TaggedSighting("OVER-BINKP"), one.door.dir);
  SaveNewSighting(TaggedSighting("SECOND"), one.door.dir);
  const ZarkpostOutput packed = RunZarkpost(one.door.dir);
  ASSERT_EQ(packed.status, 0) << packed.err;
  ASSERT_TRUE(fs::exists(one.door.Netmail() + "/2.msg"));

  ASSERT_EQ(RunLogged({crashmail, "SETTINGS", one.Prefs(), "SCAN"}, log), 0) << ReadWholeFile(log);
  EXPECT_FALSE(fs::exists(one.door.Netmail() + "/2.msg")) << "the tosser did not export our message\n"
                                                          << ReadWholeFile(one.root + "/log/crashmail.log");

  // The answering mailer, by its own pid; never the system's service.
  pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    int out = open(log.c_str(), O_WRONLY | O_APPEND);
    dup2(out, 1);
    dup2(out, 2);
    execl(binkd.c_str(), binkd.c_str(), "-s", two.Binkd().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  struct Stop {
    pid_t pid;
    ~Stop() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stop{server};
  for (int i = 0; i < 100 && !Listening(port2); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(Listening(port2)) << ReadWholeFile(log);

  ASSERT_EQ(RunLogged({Installed("timeout"), "60", binkd, "-p", one.Binkd()}, log), 0) << ReadWholeFile(log);
  ASSERT_EQ(RunLogged({crashmail, "SETTINGS", two.Prefs(), "TOSS"}, log), 0) << ReadWholeFile(log);

  const ZarkpostOutput tossed = RunZarkpost(two.door.dir);
  ASSERT_EQ(tossed.status, 0) << tossed.err << tossed.out;
  EXPECT_NE(tossed.out.find(" Tossing Sighting #  2 into main Database."), std::string::npos) << tossed.out;
  EXPECT_EQ(ShapesOf(two.door.dir + "/UFO.DAT"), (std::vector<std::string>{"OVER-BINKP", "SECOND"}))
      << ReadWholeFile(one.root + "/log/binkd.log") << ReadWholeFile(two.root + "/log/binkd.log");
}

}  // namespace
