// The door wired into a Linux BBS the way a sysop sets it up: paths that
// look like options, drop files that say port 0 for a caller on standard
// input and output, node folders the door may not write, failures that
// leave a trace in ZARK.LOG and never on the caller's line, --help, the
// installed programs, and a stand-alone telnet door called by a real
// telnet client.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/call_harness.h"

namespace {

const char* const kTitle = "Online UFO Database";
const char* const kPressEnter = "Press (ENTER) to Continue";
const char* const kMenu = "Node Number :";
// The unprivileged account a door under its own account runs as.
const char* const kNobody = "65534";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// Line n (from 1) of a CR LF text.
std::string LineOf(const std::string& text, int n) {
  size_t start = 0;
  for (int i = 1; i < n && start != std::string::npos; ++i) {
    start = text.find("\r\n", start);
    if (start != std::string::npos) start += 2;
  }
  if (start == std::string::npos) return "";
  return text.substr(start, text.find("\r\n", start) - start);
}

// The sample's DOOR.SYS with line n (from 1) replaced.
std::string SampleDoorSys(int line = 0, const std::string& text = "") {
  std::vector<std::string> lines;
  std::string all = ReadText(std::string(ZARK_SOURCE_DIR) + "/sample/DOOR.SYS");
  for (int n = 1; n <= 52; ++n) lines.push_back(LineOf(all, n));
  if (line > 0) lines[line - 1] = text;
  return CrLf(lines);
}

// `text` with its line `line` (from 1) replaced.
std::string WithLine(const std::string& text, int line, const std::string& value) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 52; ++n) lines.push_back(LineOf(text, n));
  lines[line - 1] = value;
  return CrLf(lines);
}

std::string DoorCfg(const std::string& drop_path) {
  return CrLf({drop_path, "The Flying Saucer BBS", "Sam", "Sysop"});
}

CallOptions Door(const ScratchDirectory& dir, CallerLine line, std::vector<std::string> args) {
  CallOptions options;
  options.directory = dir.Path();
  options.line = line;
  options.args = std::move(args);
  options.caller_rows = 24;
  return options;
}

// The door run under the unprivileged account, as a door that is not the
// BBS's own. As root, permissions do not stop anything; a test that needs
// them drops to nobody (setpriv), or skips when it cannot.
bool RunAsNobody(CallOptions& options) {
  if (geteuid() != 0) return true;
  if (access("/usr/bin/setpriv", X_OK) != 0) return false;
  std::vector<std::string> args = {std::string("--reuid=") + kNobody, std::string("--regid=") + kNobody,
                                   "--clear-groups", options.program.empty() ? ZARKANE_PATH : options.program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  options.program = "/usr/bin/setpriv";
  options.args = args;
  return true;
}

// Title, ENTER, the menu, Q: the call's whole round as a caller makes it.
void TitleMenuQuit(CallHarness& call, const std::string& what) {
  ASSERT_TRUE(call.WaitCaller(kPressEnter, 15000)) << what << "\n" << call.Caller().Text();
  EXPECT_TRUE(call.Caller().Contains(kTitle)) << what;
  call.TypeCaller("\r");
  ASSERT_TRUE(call.WaitCaller(kMenu, 8000)) << what << "\n" << call.Caller().Text();
  call.TypeCaller("q");
  ASSERT_TRUE(call.WaitExit()) << what;
  EXPECT_EQ(call.ExitCode(), 0) << what << "\n" << call.ErrorOutput();
  EXPECT_TRUE(call.Caller().Contains("Thank you for using")) << what;
}

// A door installed under /usr/local/ with its configuration in a folder
// fdoors/: neither word is an option, so a UART call stays a UART call and
// a standard-line call stays remote, and the drop file comes back.
TEST(BbsWiringTest, PathsHoldingLocalAndFdAreNotOptions) {
  struct Case {
    CallerLine line;
    bool with_fd;
  } cases[] = {{CallerLine::kUart, false}, {CallerLine::kFossil, true}};
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.CopySample();
    const std::string node = dir.Path() + "/usr/local/bbs/node1";
    const std::string config = dir.Path() + "/usr/local/bbs/fdoors/door.cfg";
    WriteText(node + "/DOOR.SYS", SampleDoorSys());
    WriteText(config, DoorCfg(node + "/DOOR.SYS"));
    std::vector<std::string> args = {config};
    if (c.with_fd) args.push_back("/FD");
    CallHarness call(Door(dir, c.line, args));
    ASSERT_TRUE(call.Started()) << call.StartError();
    TitleMenuQuit(call, config);
    const std::string door_sys = ReadText(node + "/DOOR.SYS");
    EXPECT_EQ(LineOf(door_sys, 10), "ADA WATCHER");
    const std::string left = LineOf(door_sys, 19);
    EXPECT_TRUE(left == "60" || left == "59") << door_sys;
    // The BBS reads the last-on date back: it keeps the form it was written in.
    EXPECT_EQ(LineOf(door_sys, 17), "12/01/26");
  }
}

// Today's BBSes write port 0 for a caller on standard input and output;
// under /FD that caller gets the door, and the port goes back as written.
TEST(BbsWiringTest, PortZeroUnderFdIsACallerOnTheStandardLine) {
  std::vector<std::string> dorinfo = {"The Flying Saucer BBS", "SAM", "SYSOP", "COM0", "38400 BAUD,N,8,1", "0",
                                      "ADA", "WATCHER", "MAPLE FALLS, WA", "1", "50", "60", "-1"};
  std::vector<std::string> callinfo(36);
  callinfo[0] = "ADA WATCHER";
  callinfo[1] = "3";
  callinfo[3] = "50";
  callinfo[4] = "60";
  callinfo[5] = "COLOR";
  callinfo[10] = "12:00";
  callinfo[17] = "12/01/26";
  callinfo[28] = "COM0";
  struct Case {
    const char* name;
    std::string text;
    int port_line;
    const char* port;
  } cases[] = {
      {"DOOR.SYS", SampleDoorSys(1, "COM0:"), 1, "COM0:"},
      {"DOOR.SYS", SampleDoorSys(1, "COM0:STDIO"), 1, "COM0:STDIO"},
      {"DOOR.SYS", SampleDoorSys(1, "COM0"), 1, "COM0"},
      {"DOOR.SYS", SampleDoorSys(1, "0"), 1, "0"},
      // Port 0 with no speed, or with LOCAL for one: still the caller on the line.
      {"DOOR.SYS", WithLine(SampleDoorSys(1, "COM0:"), 2, ""), 1, "COM0:"},
      {"DOOR.SYS", WithLine(SampleDoorSys(1, "COM0:"), 2, "LOCAL"), 1, "COM0:"},
      {"DORINFO1.DEF", CrLf(dorinfo), 4, "COM0"},
      {"CALLINFO.BBS", CrLf(callinfo), 29, "COM0"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.CopySample();
    dir.Write(c.name, c.text);
    dir.Write("DOOR.CFG", DoorCfg(c.name));
    CallHarness call(Door(dir, CallerLine::kFossil, {"DOOR.CFG", "/FD"}));
    ASSERT_TRUE(call.Started()) << call.StartError();
    TitleMenuQuit(call, std::string(c.name) + " " + c.port);
    EXPECT_EQ(LineOf(call.ReadDoorFile(c.name), c.port_line), c.port) << c.name;
  }
}

// The launch script of a stdio BBS: the node number goes into DOOR.CFG's
// path through %PCBNODE%, and the call is that node's.
TEST(BbsWiringTest, LaunchScriptRunsTheNodesCall) {
  ScratchDirectory dir;
  dir.CopySample();
  WriteText(dir.Path() + "/node3/DOOR.SYS", SampleDoorSys(4, "3"));
  dir.Write("DOOR.CFG", DoorCfg("node%PCBNODE%/DOOR.SYS"));
  CallOptions options = Door(dir, CallerLine::kFossil, {"3", dir.Path(), ZARKANE_PATH});
  options.program = std::string(ZARK_SOURCE_DIR) + "/launch/bbs-door.sh";
  options.environment = {{"PCBNODE", ""}};
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  TitleMenuQuit(call, "bbs-door.sh");
  // Node 3's drop file was the one read and written back.
  const std::string left = LineOf(ReadText(dir.Path() + "/node3/DOOR.SYS"), 19);
  EXPECT_TRUE(left == "60" || left == "59") << left;
}

// The node folder belongs to the BBS and the door runs under its own
// account: the folder may not be written, the drop file may. The caller's
// changes still reach the BBS.
TEST(BbsWiringTest, WriteBackIntoAFolderTheDoorMayNotWrite) {
  ScratchDirectory dir;
  dir.CopySample();
  chmod(dir.Path().c_str(), 0777);
  const std::string node = dir.Path() + "/node1";
  WriteText(node + "/DOOR.SYS", SampleDoorSys(19, "45"));
  chmod((node + "/DOOR.SYS").c_str(), 0666);
  chmod(node.c_str(), 0555);
  dir.Write("DOOR.CFG", DoorCfg(node + "/DOOR.SYS"));
  CallOptions options = Door(dir, CallerLine::kFossil, {"DOOR.CFG", "/FD"});
  if (!RunAsNobody(options)) GTEST_SKIP() << "running as root without setpriv";
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  TitleMenuQuit(call, "read-only node folder");
  const std::string door_sys = ReadText(node + "/DOOR.SYS");
  const std::string left = LineOf(door_sys, 19);
  EXPECT_TRUE(left == "45" || left == "44") << door_sys;
  EXPECT_EQ(LineOf(door_sys, 1), "COM1:");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(node)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1) << "no temporary file is left";
}

// Quit clears the ANSI flag for its farewell; TRIBBS.SYS line 6 still gets
// the caller's own setting.
TEST(BbsWiringTest, TriBbsLineSixAfterQuit) {
  ScratchDirectory dir;
  dir.CopySample();
  dir.Write("TRIBBS.SYS", CrLf({"7", "ADA WATCHER", "NOTREAL", "50", "N", "Y", "60", "555-0100",
                               "MAPLE FALLS, WA", "01/01/70", "1", "1", "38400", "38400", "K15", "Y",
                               "The Flying Saucer BBS", "Sam Sysop"}));
  dir.Write("DOOR.CFG", DoorCfg("TRIBBS.SYS"));
  CallHarness call(Door(dir, CallerLine::kFossil, {"DOOR.CFG", "/FD"}));
  ASSERT_TRUE(call.Started()) << call.StartError();
  TitleMenuQuit(call, "TRIBBS.SYS");
  EXPECT_EQ(LineOf(call.ReadDoorFile("TRIBBS.SYS"), 6), "Y");
}

// Failures that end the run before the call: one line in ZARK.LOG naming
// the file, nothing on the caller's line (standard output under /FD).
TEST(BbsWiringTest, StartUpFailuresAreLoggedNeverSentToTheCaller) {
  struct Case {
    const char* config;  // DOOR.CFG's text, or nullptr
    const char* logged;
  } cases[] = {
      {nullptr, "zarkane: error 53 File not found: DOOR.CFG\n"},
      {"DOOR.SY\r\nBBS\r\nSam\r\nSysop\r\n", "zarkane: error 64 Bad file name: DOOR.SY\n"},
      {"EXITINFO.BBS\r\nBBS\r\nSam\r\nSysop\r\n", "zarkane: error 64 Bad file name: EXITINFO.BBS\n"},
      {"NODE7/DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\n", "zarkane: error 53 File not found: NODE7/DOOR.SYS\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    if (c.config) dir.Write("DOOR.CFG", c.config);
    CallOptions options = Door(dir, CallerLine::kFossil, {"DOOR.CFG", "/FD"});
    // Before a drop file is read, the node is the BBS's node variable.
    options.environment = {{"PCBNODE", "4"}};
    CallHarness call(options);
    ASSERT_TRUE(call.Started()) << call.StartError();
    ASSERT_TRUE(call.WaitExit(20000));
    EXPECT_NE(call.ExitCode(), 0);
    const std::string log = call.ReadDoorFile("ZARK.LOG");
    EXPECT_NE(log.find(std::string(" node 4 ") + c.logged), std::string::npos) << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;
    EXPECT_EQ(call.Caller().Received(), "") << "nothing reaches the caller";
  }
}

// A door folder the door's account may not write: the sighting cannot be
// saved, the caller is told so after " Saving...........", and the sysop
// finds why in ZARK.LOG, which the caller never sees.
TEST(BbsWiringTest, AnUnwritableDoorFolderIsLoggedAfterSaving) {
  ScratchDirectory dir;
  dir.CopySample();
  dir.Write("ZARK.LOG", "");
  chmod((dir.Path() + "/ZARK.LOG").c_str(), 0666);
  chmod(dir.Path().c_str(), 0555);
  CallOptions options = Door(dir, CallerLine::kFossil, {"DOOR.CFG", "/FD"});
  if (!RunAsNobody(options)) GTEST_SKIP() << "running as root without setpriv";
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitCaller(kPressEnter, 15000)) << call.Caller().Text();
  call.TypeCaller("\r");
  ASSERT_TRUE(call.WaitCaller(kMenu, 8000)) << call.Caller().Text();
  call.TypeCaller("a");
  ASSERT_TRUE(call.WaitCaller("Enter Shape of UFO", 8000)) << call.Caller().Text();
  // Ten answers, then anything but A saves.
  const char* answers[] = {"disc\r", "1/5/93\r", "here\r", "wa\r", "9pm\r", "ce1\r", "one\r",
                           "none\r", "5 minutes\r", "bright\r"};
  for (const char* a : answers) {
    call.TypeCaller(a);
    call.Pump(300);
  }
  ASSERT_TRUE(call.WaitFor([&] { return call.Caller().Received().find("ave or ") != std::string::npos; }, 8000))
      << call.Caller().Text();
  call.TypeCaller("s\r");
  // The caller is told, and the call goes on.
  ASSERT_TRUE(call.WaitCaller("could NOT be saved", 15000)) << call.Caller().Text();
  call.TypeCaller("\r");
  ASSERT_TRUE(call.WaitCaller(kMenu, 8000)) << call.Caller().Text();
  call.TypeCaller("q");
  ASSERT_TRUE(call.WaitExit(20000)) << call.Caller().Text();
  const std::string received = call.Caller().Received();
  EXPECT_NE(received.find(" Saving..........."), std::string::npos);
  const std::string log = call.ReadDoorFile("ZARK.LOG");
  EXPECT_NE(log.find(" zarkane: error 70 Permission denied: "), std::string::npos) << log;
  for (const char* secret : {"Permission", "error 70", "ZARK.LOG", "Hexwerk"})
    EXPECT_EQ(received.find(secret), std::string::npos) << secret;
  chmod(dir.Path().c_str(), 0755);
}

// What a popen'ed command printed and how it ended.
struct Printed {
  std::string out;
  int status = -1;
};

Printed RunCommand(const std::string& command) {
  Printed p;
  std::FILE* f = popen(command.c_str(), "r");
  if (!f) return p;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) p.out.append(buf, n);
  p.status = pclose(f);
  return p;
}

TEST(BbsWiringTest, HelpAndVersionExitZero) {
  struct Case { const char* word; const char* shows; } cases[] = {
      {"--help", "Usage: zarkane CONFIG [/FD]"}, {"--version", "zarkane 6.0.0\n"}};
  for (const auto& c : cases) {
    Printed p = RunCommand(std::string(ZARKANE_PATH) + " " + c.word + " </dev/null");
    EXPECT_EQ(p.status, 0) << c.word;
    EXPECT_NE(p.out.find(c.shows), std::string::npos) << p.out;
  }
}

// Typed at a shell with no configuration: the usage on standard error,
// exit 2, and no ZARK.LOG or HXWERK.ERR left behind.
TEST(BbsWiringTest, AloneOnATerminalPrintsTheUsage) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"-V"}, {"help"}, {"HELP"}}) {
    ScratchDirectory dir;
    CallHarness call(Door(dir, CallerLine::kUart, args));
    ASSERT_TRUE(call.Started()) << call.StartError();
    ASSERT_TRUE(call.WaitExit(10000));
    const std::string what = args.empty() ? "no argument" : args[0];
    EXPECT_EQ(call.ExitCode(), 2) << what;
    EXPECT_NE((call.ErrorOutput() + call.Sysop().Received()).find("Usage: zarkane CONFIG"),
              std::string::npos)
        << what << call.ErrorOutput();
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << what << " wrote a file";
  }
}

// A DOOR32.SYS whose handle is no line: the run log names the handle, the
// sysop's terminal rings, and the BBS sees a failure.
TEST(BbsWiringTest, Door32SysWithAClosedHandleFails) {
  ScratchDirectory dir;
  dir.CopySample();
  dir.Write("DOOR32.SYS", CrLf({"2", "77", "38400", "Some BBS 1.0", "17", "ADA WATCHER", "Ada",
                                "50", "45", "1", "3"}));
  dir.Write("DOOR.CFG", DoorCfg("DOOR32.SYS"));
  CallHarness call(Door(dir, CallerLine::kUart, {"DOOR.CFG"}));
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitExit(20000));
  EXPECT_EQ(call.ExitCode(), 1);
  const std::string log = call.ReadDoorFile("ZARK.LOG");
  EXPECT_NE(log.find("error 68 Device unavailable: handle 77 of "), std::string::npos) << log;
  EXPECT_NE(log.find("DOOR32.SYS is no usable line"), std::string::npos) << log;
  EXPECT_NE(call.Sysop().Received().find('\a'), std::string::npos) << "the sysop's bell";
}

// cmake --install into a scratch prefix; the installed door runs a call on
// a copy of the installed sample.
TEST(BbsWiringTest, InstalledDoorRunsFromItsPrefix) {
  ScratchDirectory prefix;
  Printed installed = RunCommand("cmake --install " + std::string(ZARK_BINARY_DIR) + " --prefix " + prefix.Path() +
                          " 2>&1");
  ASSERT_EQ(installed.status, 0) << installed.out;
  for (const char* file : {"bin/zarkane", "bin/zarkpost", "share/man/man1/zarkane.1",
                           "share/zarkane/sample/DOOR.CFG", "share/zarkane/sample/UFO.DAT",
                           "share/zarkane/launch/bbs-door.sh", "share/zarkane/launch/telnet-door.sh"})
    EXPECT_TRUE(std::filesystem::exists(prefix.Path() + "/" + file)) << file;
  EXPECT_EQ(RunCommand(prefix.Path() + "/bin/zarkane --version").out, "zarkane 6.0.0\n");

  ScratchDirectory door;
  std::filesystem::copy(prefix.Path() + "/share/zarkane/sample", door.Path(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
  CallOptions options = Door(door, CallerLine::kFossil, {"DOOR.CFG", "/FD"});
  options.program = prefix.Path() + "/bin/zarkane";
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  TitleMenuQuit(call, "installed door");
}

// A free port on the loopback, found by binding to port 0.
int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// The door guide's stand-alone telnet door: socat listens on the loopback and
// hands the connection to telnetd, which runs launch/telnet-door.sh; a real
// telnet client calls it and goes through the title, the menu and Quit.
TEST(BbsWiringTest, StandAloneTelnetDoorAnswersARealTelnetClient) {
  for (const char* tool : {"/usr/bin/socat", "/usr/sbin/telnetd", "/usr/bin/inetutils-telnet"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  ScratchDirectory dir;
  dir.CopySample();
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  // telnetd's -E takes the door's command as one word list.
  dir.Write("serve.sh", "#!/bin/sh\nexec /usr/sbin/telnetd -h -E \"" + std::string(ZARK_SOURCE_DIR) +
                            "/launch/telnet-door.sh " + dir.Path() + " " + ZARKANE_PATH + "\"\n");
  chmod((dir.Path() + "/serve.sh").c_str(), 0755);
  const std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr";
  const std::string serve = "EXEC:" + dir.Path() + "/serve.sh,nofork";
  pid_t socat = fork();
  ASSERT_GE(socat, 0);
  if (socat == 0) {
    execl("/usr/bin/socat", "socat", listen.c_str(), serve.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // socat listens once it has started; the client retries until then.
  bool called = false;
  for (int attempt = 0; attempt < 20 && !called; ++attempt) {
    usleep(200 * 1000);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A probe connection would be the call itself; only look whether the
    // port is taken by trying to bind it.
    called = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0;
    close(fd);
  }
  ASSERT_TRUE(called) << "socat did not listen";
  {
    CallOptions options;
    options.program = "/usr/bin/inetutils-telnet";
    options.args = {"127.0.0.1", std::to_string(port)};
    options.directory = dir.Path();
    options.line = CallerLine::kFossilControllingTerminal;
    options.caller_rows = 24;
    CallHarness call(options);
    ASSERT_TRUE(call.Started()) << call.StartError();
    ASSERT_TRUE(call.WaitCaller(kPressEnter, 20000)) << call.Caller().Text();
    EXPECT_TRUE(call.Caller().Contains(kTitle));
    call.TypeCaller("\r");
    ASSERT_TRUE(call.WaitCaller(kMenu, 8000)) << call.Caller().Text();
    call.TypeCaller("q");
    ASSERT_TRUE(call.WaitCaller("Thank you for using", 8000)) << call.Caller().Text();
    EXPECT_TRUE(call.WaitExit(10000));
  }
  kill(socat, SIGTERM);
  waitpid(socat, nullptr, 0);
  // The guest's node folder goes with the call.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path() + "/nodes"));
}

// Whether something listens on the loopback port: binding it fails then.
bool LoopbackPortTaken(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0;
  close(fd);
  return taken;
}

// The installed xinetd service as the door guide sets it up: the account
// zarkane, the door's directory made from the installed sample and owned by
// it; the file itself only bound to the loopback (on a free port). xinetd
// runs in the foreground on it, and a real telnet client calls: the door is
// the telnet server on the connection. The account exists only for xinetd,
// in a private mount namespace with its own passwd and group files.
TEST(BbsWiringTest, InstalledXinetdServiceAnswersARealTelnetClient) {
  for (const char* tool : {"/usr/sbin/xinetd", "/usr/bin/unshare", "/usr/bin/inetutils-telnet"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  const bool root = geteuid() == 0;
  // As root the account is nobody's uid; as a user, the user in a user
  // namespace where it is uid 0.
  const std::string uid = root ? kNobody : "0";
  if (RunCommand(std::string("/usr/bin/unshare ") + (root ? "" : "--user --map-root-user ") +
                 "--mount true 2>&1")
          .status != 0)
    GTEST_SKIP() << "no mount namespace here";

  ScratchDirectory prefix;
  chmod(prefix.Path().c_str(), 0755);
  Printed installed = RunCommand("cmake --install " + std::string(ZARK_BINARY_DIR) + " --prefix " +
                                 prefix.Path() + " 2>&1");
  ASSERT_EQ(installed.status, 0) << installed.out;
  const std::string service = ReadText(prefix.Path() + "/share/zarkane/launch/zarkane.xinetd");
  const std::string door_dir = prefix.Path() + "/var/lib/zarkane";
  for (const std::string& named :
       {"server      = " + prefix.Path() + "/share/zarkane/launch/telnet-door.sh",
        "server_args = " + door_dir + " " + prefix.Path() + "/bin/zarkane TELNET",
        std::string("user        = zarkane"), std::string("port        = 2323")})
    EXPECT_NE(service.find(named), std::string::npos) << named << "\n" << service;
  EXPECT_EQ(service.find("/usr/local"), std::string::npos) << service;

  // The guide's steps: the door's directory from the installed sample,
  // owned by the account.
  std::filesystem::create_directories(prefix.Path() + "/var/lib");
  std::filesystem::copy(prefix.Path() + "/share/zarkane/sample", door_dir,
                        std::filesystem::copy_options::recursive);
  ScratchDirectory scratch;
  chmod(scratch.Path().c_str(), 0755);
  scratch.Write("passwd", ReadText("/etc/passwd") + "zarkane:x:" + uid + ":" + uid +
                              "::" + door_dir + ":/usr/sbin/nologin\n");
  scratch.Write("group", ReadText("/etc/group") + "zarkane:x:" + uid + ":\n");
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  std::string local = service;
  const std::string port_line = "port        = 2323";
  local.replace(local.find(port_line), port_line.size(), "port        = " + std::to_string(port));
  local.insert(local.rfind('}'), "    bind        = 127.0.0.1\n");
  scratch.Write("zarkane.xinetd", local);
  const std::string script =
      "mount --bind " + scratch.Path() + "/passwd /etc/passwd && mount --bind " + scratch.Path() +
      "/group /etc/group && chown -R zarkane:zarkane " + door_dir +
      " && exec /usr/sbin/xinetd -dontfork -filelog " + scratch.Path() + "/xinetd.log -f " +
      scratch.Path() + "/zarkane.xinetd -pidfile " + scratch.Path() + "/xinetd.pid";
  pid_t xinetd = fork();
  ASSERT_GE(xinetd, 0);
  if (xinetd == 0) {
    if (root)
      execl("/usr/bin/unshare", "unshare", "--mount", "/bin/sh", "-c", script.c_str(), nullptr);
    else
      execl("/usr/bin/unshare", "unshare", "--user", "--map-root-user", "--mount", "/bin/sh", "-c",
            script.c_str(), nullptr);
    _exit(127);
  }
  struct Ender {
    pid_t pid;
    ~Ender() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } ender{xinetd};
  bool listening = false;
  for (int attempt = 0; attempt < 50 && !listening; ++attempt) {
    usleep(100 * 1000);
    listening = LoopbackPortTaken(port);
  }
  ASSERT_TRUE(listening) << "xinetd did not listen\n" << ReadText(scratch.Path() + "/xinetd.log");
  {
    CallOptions options;
    options.program = "/usr/bin/inetutils-telnet";
    options.args = {"127.0.0.1", std::to_string(port)};
    options.directory = scratch.Path();
    options.line = CallerLine::kFossilControllingTerminal;
    options.caller_rows = 24;
    CallHarness call(options);
    ASSERT_TRUE(call.Started()) << call.StartError();
    ASSERT_TRUE(call.WaitCaller(kPressEnter, 20000))
        << call.Caller().Text() << ReadText(scratch.Path() + "/xinetd.log");
    EXPECT_TRUE(call.Caller().Contains(kTitle));
    call.TypeCaller("\r");
    ASSERT_TRUE(call.WaitCaller(kMenu, 8000)) << call.Caller().Text();
    call.TypeCaller("q");
    ASSERT_TRUE(call.WaitCaller("Thank you for using", 8000)) << call.Caller().Text();
    EXPECT_TRUE(call.WaitExit(10000));
  }
  // The call ran in the door's directory as the account, and its node
  // folder went with it.
  EXPECT_TRUE(std::filesystem::is_empty(door_dir + "/nodes"));
  EXPECT_FALSE(std::filesystem::exists(door_dir + "/ZARK.LOG")) << ReadText(door_dir + "/ZARK.LOG");
}

// The Debian package, made by CPack from this build: its dependencies
// (libzip is loaded at run time, so it must be named), the programs
// stripped, unpacked into a scratch root: the door there answers --version
// and runs a call in a door directory made from the package's sample.
TEST(BbsWiringTest, DebianPackageBuildsAndInstalls) {
  for (const char* tool : {"/usr/bin/cpack", "/usr/bin/dpkg-deb", "/usr/bin/dpkg-shlibdeps"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  ScratchDirectory out, root;
  Printed built = RunCommand("cpack -G DEB -B " + out.Path() + " --config " + ZARK_BINARY_DIR +
                             "/CPackConfig.cmake 2>&1");
  ASSERT_EQ(built.status, 0) << built.out;
  const std::string deb = out.Path() + "/zarkane_6.0.0_amd64.deb";
  ASSERT_TRUE(std::filesystem::exists(deb)) << built.out;
  const std::string control = RunCommand("dpkg-deb -f " + deb + " Depends").out;
  for (const char* needed : {"libzip4", "lrzsz", "libncursesw6", "libc6"})
    EXPECT_NE(control.find(needed), std::string::npos) << needed << ": " << control;
  ASSERT_EQ(RunCommand("dpkg-deb -x " + deb + " " + root.Path()).status, 0);
  for (const char* file : {"usr/bin/zarkane", "usr/bin/zarkpost"}) {
    const std::string sections = RunCommand("readelf -S " + root.Path() + "/" + file).out;
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << file << " is not stripped";
  }
  for (const char* file :
       {"usr/share/man/man1/zarkane.1", "usr/share/man/man1/zarkpost.1",
        "usr/share/zarkane/launch/zarkane.xinetd", "usr/share/zarkane/sample/UFO.DAT"})
    EXPECT_TRUE(std::filesystem::exists(root.Path() + "/" + file)) << file;
  for (const char* script : {"launch/telnet-door.sh", "launch/bbs-door.sh", "sample/xdown.bat",
                             "sample/ydown.bat", "sample/zdown.bat"})
    EXPECT_EQ(access((root.Path() + "/usr/share/zarkane/" + script).c_str(), X_OK), 0) << script;
  const std::string service = ReadText(root.Path() + "/usr/share/zarkane/launch/zarkane.xinetd");
  EXPECT_NE(service.find("server_args = /var/lib/zarkane /usr/bin/zarkane TELNET"),
            std::string::npos)
      << service;
  EXPECT_EQ(RunCommand(root.Path() + "/usr/bin/zarkane --version").out, "zarkane 6.0.0\n");

  ScratchDirectory door;
  std::filesystem::copy(
      root.Path() + "/usr/share/zarkane/sample", door.Path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  CallOptions options = Door(door, CallerLine::kFossil, {"DOOR.CFG", "/FD"});
  options.program = root.Path() + "/usr/bin/zarkane";
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  TitleMenuQuit(call, "the packaged door");
}

// The door guide's DOOR.CFG example pasted as it stands: the door takes line 1
// as the drop file's path (with the node put in) and looks for that file.
TEST(BbsWiringTest, TheReadmesDoorCfgIsPasteable) {
  const std::string readme = ReadText(std::string(ZARK_SOURCE_DIR) + "/docs/door.md");
  size_t at = readme.find("**DOOR.CFG**");
  ASSERT_NE(at, std::string::npos);
  at = readme.find("\n\n    ", at);
  ASSERT_NE(at, std::string::npos);
  std::string block;
  for (size_t line = at + 2; readme.compare(line, 4, "    ") == 0;) {
    size_t end = readme.find('\n', line);
    block += readme.substr(line + 4, end - line - 4) + "\n";
    line = end + 1;
  }
  EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 4) << block;
  ScratchDirectory dir;
  dir.Write("DOOR.CFG", block);
  CallOptions options = Door(dir, CallerLine::kFossil, {"DOOR.CFG", "/FD"});
  options.environment = {{"PCBNODE", "3"}};
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitExit(20000));
  const std::string log = call.ReadDoorFile("ZARK.LOG");
  EXPECT_NE(log.find("error 53 File not found: /VAR/BBS/NODE3/DOOR.SYS\n"), std::string::npos)
      << log;
}

}  // namespace
