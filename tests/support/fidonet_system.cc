/*
 * Sets up complete mail systems on the loopback interface: directories, CrashMail and binkd
 * configurations, ports, and the runs of zarkpost and binkd. A system gets its port first, from
 * FreeLoopbackPort, and is then made by MakeFidoSystem. ConfigureFido comes after all linked
 * systems are made, as it writes their addresses and ports into the files. Only then can a
 * BinkdServer start, and WaitListening tells when it takes connections.
 */
#include "support/fidonet_system.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/run_program.h"
#include "records/record_file.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

std::string InstalledProgram(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The system directories come last, so the user's own PATH wins, while daemons in sbin are found
  // even when PATH lacks it.
  path += ":/usr/sbin:/usr/bin:/sbin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string candidate = path.substr(start, end - start) + "/" + name;
    // An empty PATH entry (end equal to start) is skipped; it would turn into "/name" in the root
    // directory.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

namespace {

// The lowest port the kernel hands out for outgoing connections and port-0
// binds: a port below it is never some connection's own end, so nothing takes
// it between our check and binkd's bind, and a poll to it can never connect
// to itself (a self-connected binkd waits for its own handshake until the
// timeout).
int FirstEphemeralPort() {
  // Stands when the file cannot be opened or read as a number.
  int low = 32768;
  if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    if (std::fscanf(f, "%d", &low) != 1) low = 32768;
    std::fclose(f);
  }
  return low;
}

bool CanListenOn(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  int on = 1;
  // Lets a port count as free while old connections on it are still in TIME_WAIT; one with a live
  // listener still fails to bind.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(s);
  return ok;
}

}  // namespace

int FreeLoopbackPort(const std::vector<int>& taken) {
  // Test processes of this host (other tests, other checkouts) pick from the
  // same range: each port is held by a lock file for as long as this process
  // lives, so no two of them hand out the same port.
  static std::vector<int> held;
  const int high = FirstEphemeralPort() - 1;
  // With the usual 32768 as first ephemeral port, the range is 24767 to 32767, a span of 8001.
  const int low = std::max(1024, high - 8000);
  const int span = high - low + 1;
  // Processes begin at different places, so they seldom compete for a port: process 1000 gives
  // 7919000 % 8001 = 6011 and starts at port 30778. The product is unsigned, so a large process
  // number wraps instead of overflowing.
  const int start = static_cast<int>(getpid() * 7919u % static_cast<unsigned>(span));
  for (int i = 0; i < span; ++i) {
    const int port = low + (start + i) % span;
    if (std::find(taken.begin(), taken.end(), port) != taken.end()) continue;
    const std::string lock = "/tmp/zark-test-port-" + std::to_string(port) + ".lock";
    int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    // The lock comes before the bind test, so two processes never test the same port together.
    // flock belongs to the open file, so a later call in this process is refused its own earlier
    // ports too, even when `taken` doesn't list them.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !CanListenOn(port)) {
      close(fd);
      continue;
    }
    held.push_back(fd);  // released when the process ends
    return port;
  }
  ADD_FAILURE() << "no free loopback port below " << high + 1;
  // Port 0 goes with the test failure recorded above; it is not a port to use.
  return 0;
}

bool ListeningOnLoopback(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // This is a real connection, closed at once, so the server sees a short visit from each probe.
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(s);
  return ok;
}

std::string FidoSystem::Address() const { return "99:99/" + std::to_string(door.node); }

FidoSystem MakeFidoSystem(const std::string& root, int node, int port) {
  FidoSystem s;
  s.root = root;
  s.port = port;
  for (const char* d : {"log", "data", "outbound", "tmp", "bad", "run", "inbound-nonsecure"})
    fs::create_directories(root + "/" + d);
  // Zone and net 99 are also written out in Address and ConfigureFido and must agree with them.
  s.door = MakeTestNode(root + "/door", 99, 99, node);
  return s;
}

void ConfigureFido(const FidoSystem& self, const std::vector<const FidoSystem*>& links) {
  const std::string me = self.Address();
  const std::string& r = self.root;
  // The inbound and netmail folders are the door's own, and binkd below gets the same inbound.
  // What binkd receives therefore lands where zarkpost looks, and the messages zarkpost writes are
  // where CrashMail reads them.
  std::string prefs =
      "SYSOP \"lab sysop\"\n"
      "LOGFILE \"" + r + "/log/crashmail.log\"\n"
      "DUPEFILE \"" + r + "/data/crashmail.dupes\" 200\n"
      "DEFAULTZONE 99\n"
      "INBOUND \"" + self.door.Inbound() + "\"\n"
      "OUTBOUND \"" + self.Outbound() + "\"\n"
      "TEMPDIR \"" + r + "/tmp\"\n"
      "CREATEPKTDIR \"" + r + "/tmp\"\n"
      "PACKETDIR \"" + self.Outbound() + "\"\n"
      "STATSFILE \"" + r + "/data/crashmail.stats\"\n"
      "ALLOWKILLSENT\n"
      "AKA " + me + ".0\n"
      "DOMAIN \"fidonet\"\n";
  for (const FidoSystem* link : links) {
    const std::string it = link->Address();
    prefs += "NODE " + it + ".0 \"\" \"\"\n";
    // Mail for every point of the link goes to its node: system 1 with link 2 gets ROUTE
    // "99:99/2.*" "99:99/2.0" 99:99/1.0.
    prefs += "ROUTE \"" + it + ".*\" \"" + it + ".0\" " + me + ".0\n";
  }
  prefs += "NETMAIL \"NETMAIL\" " + me + ".0 MSG \"" + self.door.Netmail() +
           "\"\n"
           "KEEPDAYS 14\n"
           "AREA \"BAD\" " +
           me + ".0 MSG \"" + r + "/bad\"\n";
  WriteWholeFile(self.Prefs(), prefs);
  std::string binkd =
      "log " + r + "/log/binkd.log\n"
      "domain fidonet " + self.Outbound() + " 99\n"
      "address " + me + "@fidonet\n"
      "sysname \"node" + std::to_string(self.door.node) + "\"\n"
      "sysop \"lab sysop\"\n"
      "location \"loopback\"\n"
      "nodeinfo 115200,TCP,BINKP\n"
      "listen 127.0.0.1:" + std::to_string(self.port) + "\n"
      "bindaddr 127.0.0.1\n"
      "pid-file " + r + "/run/binkd.pid\n"
      "inbound " + self.door.Inbound() + "\n"
      "inbound-nonsecure " + r + "/inbound-nonsecure\n"
      "temp-inbound " + r + "/tmp\n";
  // Both ends write the same password, as each system lists the other as a node.
  for (const FidoSystem* link : links)
    binkd += "node " + link->Address() + "@fidonet 127.0.0.1:" + std::to_string(link->port) + " somepassword\n";
  WriteWholeFile(self.Binkd(), binkd);
}

int RunLogged(const std::vector<std::string>& argv, const std::string& log) {
  // Appending lets several runs share one log; output and errors go through one descriptor and
  // stay in order.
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

namespace {
std::string FakeTimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"})
    if (access(path, R_OK) == 0) return path;
  return "";
}
}  // namespace

int RunSystemZarkpost(const FidoSystem& system, const std::string& log) {
  return RunSystemZarkpostWith(system, log, {});
}

int RunSystemZarkpostWith(const FidoSystem& system, const std::string& log,
                          const std::vector<std::string>& environment) {
  // Only the child changes directory; a relative `log` is still opened from the test's own.
  std::vector<std::string> argv = {"/usr/bin/env", "--chdir=" + system.door.dir};
  // LD_PRELOAD and ASAN_OPTIONS are taken out of the settings and merged, because a second
  // assignment of the same name on env's command line would replace the first.
  std::string preload, asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  std::vector<std::string> rest;
  for (const std::string& e : environment) {
    if (e.rfind("LD_PRELOAD=", 0) == 0) {
      preload = e.substr(11);
    } else if (e.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan = e.substr(13);
    } else {
      rest.push_back(e);
    }
  }
  const std::string faketime = FakeTimeLibrary();
  // Without the library the clock isn't shifted and the program runs in real time; a test that
  // depends on the shift must check for it.
  if (system.clockAhead != 0 && !faketime.empty()) {
    // The caller's library stays first and libfaketime follows after a colon. A clockAhead of 30
    // adds FAKETIME=+30.
    preload += (preload.empty() ? "" : ":") + faketime;
    rest.push_back("FAKETIME=+" + std::to_string(system.clockAhead));
    // The monotonic clock stays real, so waits measured by it are not disturbed.
    rest.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
  }
  if (!preload.empty()) {
    argv.push_back("LD_PRELOAD=" + preload);
    // The sanitizer's runtime is not first in line under the preload.
    if (asan.find("verify_asan_link_order=0") == std::string::npos)
      asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
  }
  if (!asan.empty()) argv.push_back("ASAN_OPTIONS=" + asan);
  argv.insert(argv.end(), rest.begin(), rest.end());
  argv.push_back(ZarkpostProgram());
  return RunLogged(argv, log);
}

BinkdServer::BinkdServer(const std::string& binkd, const FidoSystem& system, const std::string& log)
    : port_(system.port) {
  // The path is built before the fork, leaving the child little to do before exec.
  const std::string config = system.Binkd();
  pid_ = fork();
  if (pid_ == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    execl(binkd.c_str(), binkd.c_str(), "-s", config.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied from
    // the test process, which would otherwise run or be written twice.
    _exit(127);
  }
}

BinkdServer::~BinkdServer() {
  // After a failed fork pid_ is -1, and kill(-1) would signal every process this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Waiting reaps the child and makes sure it has let go of its port before the destructor
  // returns.
  waitpid(pid_, nullptr, 0);
}

bool BinkdServer::WaitListening() const {
  // 100 tries 50 ms apart, about 5 seconds. A binkd that ended early isn't noticed as such; the
  // loop runs its full time and gives false.
  for (int i = 0; i < 100; ++i) {
    if (ListeningOnLoopback(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
