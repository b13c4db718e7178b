// The sysop's monitor end to end: a door runs as a BBS starts it (headless
// or with a sysop's terminal), and `zarkane MONITOR` runs on a pty of its
// own; both screens are read back through a terminal emulator.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kit/screen/monitor_protocol.h"
#include "support/call_harness.h"

namespace {

// Drives real doors and monitors against each other and judges them by what their screens show. A
// test prepares a directory as node 3, brings a door to its main menu, where its socket must
// exist, and then starts monitors in the same directory, which find the door through that socket.
// Keys typed at a monitor travel to the door, and their effect is looked for on the monitor, at
// the caller's end or in the files the door leaves. The programs run side by side, so the tests
// wait for a condition while pumping them and do not expect a result at once.
const char* const kUp = "\x1b[A";
const char* const kHome = "\x1b[H";
const char* const kF5 = "\x1b[15~";
const char* const kF10 = "\x1b[21~";
const char* const kEsc = "\x1b";
// Byte 0x1D is what a terminal sends for Ctrl-], the key that the monitor's bottom line names for
// detaching.
const char* const kDetach = "\x1d";
const char* const kPressEnter = "Press (ENTER) to Continue";
// Several tests spell this number out, as "3", "NODES/3.sock" or "Left node 3", so a change here
// has to be made there too.
constexpr int kNode = 3;

// Lines count from 1: for n = 19 the loop reads nineteen lines and keeps the last. The "\r" of a
// DOS line end is taken off.
std::string LineOf(const std::string& text, int n) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i < n && std::getline(in, line); ++i) {
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The sample BBS as node 3 (DOOR.SYS line 4), without its menu screens.
void NodeThree(const ScratchDirectory& dir) {
  dir.CopySample();
  // With these screens gone the tests recognise the main menu by "Node Number :", where the test
  // that keeps them looks for "Your Selection".
  std::remove((dir.Path() + "/main.ans").c_str());
  std::remove((dir.Path() + "/main.asc").c_str());
  std::ifstream in(dir.Path() + "/DOOR.SYS", std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  std::string out;
  std::istringstream lines(text);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) out += (n == 4 ? std::to_string(kNode) + "\r" : line) + "\n";
  dir.Write("DOOR.SYS", out);
}

std::string SocketFile(const ScratchDirectory& dir) { return dir.Path() + "/" + monitor::SocketPath(kNode); }

// lstat does not follow links, so a link that points to a socket does not count as one. A missing
// path gives false, which lets the same check prove that a socket was removed.
bool IsSocket(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The directory must have been through NodeThree first. The line chooses whether the door also has
// a sysop's terminal: kUart gives it one, kUartHeadless leaves the monitor as the only sysop.
CallOptions Door(const ScratchDirectory& dir, CallerLine line) {
  CallOptions options;
  options.directory = dir.Path();
  options.line = line;
  options.args = {"DOOR.CFG"};
  options.caller_rows = 24;
  return options;
}

// `zarkane MONITOR ...` on a pty of its own, one row more than the door's
// screen for the monitor's own line.
CallOptions Monitor(const ScratchDirectory& dir, std::vector<std::string> words,
                    std::vector<std::pair<std::string, std::string>> environment = {}) {
  CallOptions options;
  options.directory = dir.Path();
  options.line = CallerLine::kNone;
  options.args = {"MONITOR"};
  // Without further words the monitor prints the list of nodes and ends; with a node number it
  // attaches to that node.
  options.args.insert(options.args.end(), words.begin(), words.end());
  options.rows = 26;
  options.environment = std::move(environment);
  return options;
}

// Pumps every program until the condition holds.
bool WaitAll(std::initializer_list<CallHarness*> calls, const std::function<bool()>& condition,
             int timeout_ms = 5000) {
  // Each pass counts as 20 ms however many programs there are, so 5000 allows 251 passes; three
  // programs at 10 ms each can stretch that to about 7.5 seconds. The condition is tested before
  // the first pump and once more after the last. One that is never true turns the call into a
  // plain pause that keeps every program pumped.
  for (int waited = 0; waited <= timeout_ms; waited += 20) {
    if (condition()) return true;
    for (CallHarness* call : calls) call->Pump(10);
  }
  return condition();
}

// The door as far as its main menu, and its socket there.
void ToTheMenu(CallHarness& door, const ScratchDirectory& dir) {
  // The helper has to return void, because a failing ASSERT leaves it with a bare return.
  ASSERT_TRUE(door.Started()) << door.StartError();
  ASSERT_TRUE(door.WaitCaller(kPressEnter, 15000)) << door.Caller().Text() << door.ErrorOutput();
  door.TypeCaller("\r");
  ASSERT_TRUE(door.WaitCaller("Node Number :", 8000)) << door.Caller().Text();
  ASSERT_TRUE(IsSocket(SocketFile(dir))) << "the door listens for monitors";
}

// Reads columns 69 to 73 of the door's lower status row. atoi skips leading blanks and gives 0
// when no number stands there.
int TimeLeftShown(VirtualTerminal& screen) { return std::atoi(screen.Span(25, 69, 73).c_str()); }

// Rows 1-25 of two terminals, cell for cell, and the cursor; "" when equal,
// else the first difference.
std::string Difference(VirtualTerminal& a, VirtualTerminal& b) {
  // Row 26 is left out because it is the monitor's own line and has no counterpart on the door's
  // console.
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      VirtualTerminal::CellInfo x = a.Cell(r, c), y = b.Cell(r, c);
      // A cell nobody wrote to has empty text, and one written with a blank has " "; they look the
      // same, so they count as equal.
      std::string tx = x.text.empty() ? " " : x.text, ty = y.text.empty() ? " " : y.text;
      if (tx != ty || x.fg != y.fg || x.bg != y.bg || x.bold != y.bold || x.blink != y.blink ||
          x.reverse != y.reverse)
        return "cell " + std::to_string(r) + "," + std::to_string(c) + ": '" + tx + "' fg " +
               std::to_string(x.fg) + " bg " + std::to_string(x.bg) + " against '" + ty + "' fg " +
               std::to_string(y.fg) + " bg " + std::to_string(y.bg);
    }
  }
  // The cursor is compared only once all the cells agree, so a message about it means that the
  // pictures themselves match.
  if (a.CursorRow() != b.CursorRow() || a.CursorColumn() != b.CursorColumn())
    return "cursor " + std::to_string(a.CursorRow()) + "," + std::to_string(a.CursorColumn()) + " against " +
           std::to_string(b.CursorRow()) + "," + std::to_string(b.CursorColumn());
  return "";
}

// One call is carried through from list to farewell, and each step starts from the screen the step
// before left behind.
TEST(Monitor, HeadlessDoorWatchedAdjustedChattedAndLeft) {
  ScratchDirectory dir;
  NodeThree(dir);
  CallHarness door(Door(dir, CallerLine::kUartHeadless));
  ToTheMenu(door, dir);

  // The list: the node, its caller, minutes left, where the call is.
  {
    CallHarness list(Monitor(dir, {}));
    ASSERT_TRUE(list.Started());
    ASSERT_TRUE(WaitAll({&door, &list}, [&] { return list.Sysop().Contains("ADA WATCHER"); }))
        << list.Sysop().Text();
    EXPECT_TRUE(list.Sysop().Contains("Node  Caller")) << list.Sysop().Text();
    std::string row = list.Sysop().Row(2);
    EXPECT_EQ(row.substr(0, 4), "   3") << row;
    // The sample gives 60 minutes, so more than 50 leaves room for the time taken to reach the
    // menu.
    EXPECT_GT(std::atoi(row.substr(31, 6).c_str()), 50) << row;
    // Compares the whole rest of the row from its 40th column, so anything after "main menu" fails
    // too.
    EXPECT_EQ(row.substr(39), "main menu") << row;
    ASSERT_TRUE(list.WaitExit());
    EXPECT_EQ(list.ExitCode(), 0);
  }

  CallHarness watch(Monitor(dir, {std::to_string(kNode)}));
  ASSERT_TRUE(watch.Started());
  VirtualTerminal& seen = watch.Sysop();
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return seen.Contains("Node Number :") && seen.Contains("HOME=Help"); }))
      << seen.Text() << watch.ErrorOutput();
  EXPECT_NE(seen.Row(24).find("ADA WATCHER"), std::string::npos) << seen.Row(24);
  EXPECT_NE(seen.Row(26).find("your keys go to the door"), std::string::npos) << seen.Row(26);
  EXPECT_NE(seen.Row(26).find("Ctrl-] detaches"), std::string::npos) << seen.Row(26);

  // The door's help line, from the monitor's HOME.
  watch.TypeSysop(kHome);
  EXPECT_TRUE(WaitAll({&door, &watch}, [&] { return seen.Contains("F10=Chat"); })) << seen.Text();
  // HOME works as a switch: the first press shows the keys, the second brings "HOME=Help" back.
  watch.TypeSysop(kHome);
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return seen.Contains("HOME=Help"); })) << seen.Text();

  // Up twice: ten minutes more (a minute that begins meanwhile takes one off).
  const int left = TimeLeftShown(seen);
  watch.TypeSysop(kUp);
  watch.TypeSysop(kUp);
  EXPECT_TRUE(WaitAll({&door, &watch}, [&] {
    int now = TimeLeftShown(seen);
    return now == left + 10 || now == left + 9;
  })) << seen.Row(25);

  // A chat from the monitor: each side sees the other's typing.
  watch.TypeSysop(kF10);
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return door.Caller().Contains("Sysop CHAT active at"); }))
      << door.Caller().Text();
  watch.TypeSysop("hello from the monitor\r");
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return door.Caller().Contains("hello from the monitor"); }))
      << door.Caller().Text();
  door.TypeCaller("hi back from the caller\r");
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return seen.Contains("hi back from the caller"); })) << seen.Text();
  // The condition is never true, so this only pumps both programs for about 200 ms. It lets the
  // chat settle before a lone ESC, the byte that also begins the sequences for Up, HOME, F5 and
  // F10.
  WaitAll({&door, &watch}, [] { return false; }, 200);
  watch.TypeSysop(kEsc);
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return door.Caller().Contains("Sysop CHAT ended at"); }))
      << door.Caller().Text();
  // The end of the chat does not bring the menu back by itself; the caller has to press Enter
  // first.
  door.TypeCaller("\r");
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return !seen.Contains("Sysop CHAT") && seen.Contains("Node Number :"); }))
      << seen.Text();

  // Detach: the monitor ends, the call goes on.
  watch.TypeSysop(kDetach);
  // WaitExit(0) looks whether the monitor has ended without waiting for it, so the door goes on
  // being pumped between looks.
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { watch.WaitExit(0); return watch.Exited(); }));
  EXPECT_EQ(watch.ExitCode(), 0);
  EXPECT_TRUE(seen.Contains("Left node 3; the call goes on.")) << seen.Text();
  // Gives the door time to end, in case the detaching had ended it; a check made at once could
  // come too early to notice.
  door.Pump(300);
  EXPECT_FALSE(door.Exited());
  door.TypeCaller("q");
  ASSERT_TRUE(door.WaitExit());
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_TRUE(door.Caller().Contains("Thank you for using")) << door.Caller().Text();
  // Written back: the sample's 60 minutes and the ten given, less what the
  // call took.
  int written = std::atoi(LineOf(door.ReadDoorFile("DOOR.SYS"), 19).c_str());
  // 60 and 10 make 70, and the lower bound allows the call two minutes. The file is read after the
  // door has exited, when its final figure is there.
  EXPECT_GE(written, 68);
  EXPECT_LE(written, 70);
  EXPECT_FALSE(IsSocket(SocketFile(dir))) << "removed when the door ends";
}

TEST(Monitor, ShowsExactlyWhatTheLocalConsoleShows) {
  ScratchDirectory dir;
  NodeThree(dir);
  CallHarness door(Door(dir, CallerLine::kUart));
  ToTheMenu(door, dir);
  ASSERT_TRUE(door.WaitSysop("HOME=Help", 3000));
  CallHarness watch(Monitor(dir, {std::to_string(kNode)}));
  ASSERT_TRUE(watch.Started());
  // The two screens are brought up to date separately and may differ for a moment, so equality is
  // something to wait for and is computed afresh at each look.
  auto same = [&] { return Difference(door.Sysop(), watch.Sysop()).empty(); };
  EXPECT_TRUE(WaitAll({&door, &watch}, same)) << Difference(door.Sysop(), watch.Sysop()) << "\n"
                                              << watch.Sysop().Text();
  // The console's own keys still work, and what they draw is shown too.
  door.TypeSysop(kHome);
  // The new help text has to arrive first. Before the key takes effect both screens still match,
  // and the comparison below would pass on the old picture.
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return watch.Sysop().Contains("F10=Chat"); }));
  EXPECT_TRUE(WaitAll({&door, &watch}, same)) << Difference(door.Sysop(), watch.Sysop());
  // A screen of the caller's, with its colours.
  door.TypeCaller("i");
  // No text of this screen is named to wait for, so a half-second pause stands in, again to keep
  // the comparison from passing on the old picture.
  WaitAll({&door, &watch}, [] { return false; }, 500);
  EXPECT_TRUE(WaitAll({&door, &watch}, same)) << Difference(door.Sysop(), watch.Sysop()) << "\n"
                                              << watch.Sysop().Text();
  watch.TypeSysop(kDetach);
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { watch.WaitExit(0); return watch.Exited(); }));
}

TEST(Monitor, OneMonitorHasTheKeysTheOthersWatch) {
  ScratchDirectory dir;
  NodeThree(dir);
  CallHarness door(Door(dir, CallerLine::kUartHeadless));
  ToTheMenu(door, dir);
  CallHarness first(Monitor(dir, {"3"}));
  // The second monitor starts only after the first is seen to hold the keys, which settles which
  // of them is the watcher.
  ASSERT_TRUE(WaitAll({&door, &first}, [&] { return first.Sysop().Contains("your keys go to the door"); }))
      << first.Sysop().Text();
  CallHarness second(Monitor(dir, {"3"}));
  ASSERT_TRUE(WaitAll({&door, &first, &second}, [&] {
    return second.Sysop().Contains("watching") && second.Sysop().Contains("HOME=Help");
  })) << second.Sysop().Text();

  // The watcher's keys go nowhere.
  second.TypeSysop(kHome);
  // That nothing happens can be shown only by giving it time to happen: half a second of pumping
  // comes before the screens are checked.
  WaitAll({&door, &first, &second}, [] { return false; }, 500);
  // Both screens are checked, because help called up by a stray key would be drawn for every
  // monitor.
  EXPECT_FALSE(first.Sysop().Contains("F10=Chat"));
  EXPECT_FALSE(second.Sysop().Contains("F10=Chat"));

  // When the first leaves, the keys pass on.
  first.TypeSysop(kDetach);
  ASSERT_TRUE(WaitAll({&door, &first, &second}, [&] { return second.Sysop().Contains("your keys go to the door"); }))
      << second.Sysop().Row(26);
  second.TypeSysop(kHome);
  EXPECT_TRUE(WaitAll({&door, &second}, [&] { return second.Sysop().Contains("F10=Chat"); }));
  second.TypeSysop(kDetach);
  ASSERT_TRUE(WaitAll({&door, &second}, [&] { second.WaitExit(0); return second.Exited(); }));
  first.WaitExit();
  // Both monitors have left by now, the one with the keys last, and the call must outlive them.
  EXPECT_FALSE(door.Exited());
}

TEST(Monitor, ShellRunsOnTheMonitorsTerminal) {
  ScratchDirectory dir;
  NodeThree(dir);
  // The script prints a line and reads one, so it proves both directions of the terminal;
  // typed.txt keeps what it read for the check below.
  dir.Write("shell.sh", "#!/bin/sh\nprintf 'shell here\\n'\nread line\necho \"$line\" > typed.txt\n");
  chmod((dir.Path() + "/shell.sh").c_str(), 0755);
  CallHarness door(Door(dir, CallerLine::kUartHeadless));
  ToTheMenu(door, dir);
  // SHELL is set for the monitor and not for the door, so the script can run only if the monitor's
  // environment chooses the shell.
  CallHarness watch(Monitor(dir, {"3"}, {{"SHELL", dir.Path() + "/shell.sh"}}));
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return watch.Sysop().Contains("HOME=Help"); }));
  watch.TypeSysop(kF5);
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return door.Caller().Contains("Sysop has exited to DOS ..."); }))
      << door.Caller().Text();
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return watch.Sysop().Contains("shell here"); })) << watch.Sysop().Text();
  watch.TypeSysop("typed on the monitor\r");
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return door.Caller().Contains("I'm back. Thanks for waiting!"); }))
      << door.Caller().Text();
  // The typed "\r" must have reached the script as a line end, or its read would not have
  // returned. The terminal therefore has to be in ordinary line mode while the shell runs.
  EXPECT_EQ(door.ReadDoorFile("typed.txt"), "typed on the monitor\n");
  door.TypeCaller("\r");
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { return watch.Sysop().Contains("Node Number :"); })) << watch.Sysop().Text();
  door.TypeCaller("q");
  // Here the caller ends the call, and the monitor has to notice and exit without a key of its
  // own.
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { watch.WaitExit(0); return watch.Exited(); }));
  EXPECT_TRUE(watch.Sysop().Contains("The call on node 3 has ended.")) << watch.Sysop().Text();
  ASSERT_TRUE(door.WaitExit());
}

// A raw monitor as another user: 0 watched, 1 refused by the door, 2 the
// socket's permissions refused the connection.
int AttachAs(const std::string& path, uid_t uid, gid_t gid) {
  // The identity is changed in a child so that the test itself stays root. The child leaves by
  // _exit on every path, which keeps it from running the rest of the tests or the parent's
  // clean-up.
  pid_t pid = fork();
  if (pid == 0) {
    // The groups go first and the user last, since after setuid the process no longer has the
    // right to change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(9);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is never copied over, so the path stays
    // terminated.
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
    std::string attach = monitor::Encode(monitor::kAttach, "");
    // A door that refuses may have closed already; its answer is still there.
    [[maybe_unused]] ssize_t sent = send(fd, attach.data(), attach.size(), MSG_NOSIGNAL);
    // The first byte of an answer is its message type. Any type but kRefused counts as being
    // watched, and a connection closed without a byte exits with 7, which no case expects.
    char type = 0;
    if (read(fd, &type, 1) != 1) _exit(7);
    _exit(type == monitor::kRefused ? 1 : 0);
  }
  int status = 0;
  for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two barriers are tested apart: the permissions of the socket file, which stop the connection,
// and the door's own look at who connected, which answers with a refusal.
TEST(Monitor, AnotherUserCannotAttach) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  struct Case {
    const char* what;
    const char* group;    // ZARKANE_MONITOR_GROUP
    mode_t forced_mode;   // 0: the socket as the door made it
    int outcome;
  } cases[] = {
      {"the door's socket is private", "", 0, 2},
      {"opened to all, the credentials still refuse", "", 0666, 1},
      {"the sysop's group is let in", "nogroup", 0, 0},
  };
  if (getgrnam("nogroup") == nullptr) GTEST_SKIP() << "no group nogroup";
  for (const Case& c : cases) {
    ScratchDirectory dir;
    NodeThree(dir);
    // Another user must be able to pass through the directory; otherwise connect would fail in
    // every case, whatever the socket's mode.
    chmod(dir.Path().c_str(), 0755);
    CallOptions options = Door(dir, CallerLine::kUartHeadless);
    options.environment = {{"ZARKANE_MONITOR_GROUP", c.group}};
    CallHarness door(options);
    ToTheMenu(door, dir);
    // Done only at the menu, when the socket exists. Opening the file to everyone removes the
    // first barrier, so the refusal has to come from the door.
    if (c.forced_mode) chmod(SocketFile(dir).c_str(), c.forced_mode);
    // The child drops its extra groups, so nobody's primary group is the only one the third case
    // can be let in by.
    int outcome = AttachAs(SocketFile(dir), nobody->pw_uid, nobody->pw_gid);
    EXPECT_EQ(outcome, c.outcome) << c.what;
    door.TypeCaller("q");
    ASSERT_TRUE(door.WaitExit()) << c.what;
  }
}

TEST(Monitor, KilledDoorsSocketIsReplacedByTheNextDoor) {
  ScratchDirectory dir;
  NodeThree(dir);
  {
    CallHarness door(Door(dir, CallerLine::kUartHeadless));
    ToTheMenu(door, dir);
    // SIGKILL cannot be caught, so the door has no chance to remove its socket.
    door.SendSignal(SIGKILL);
    ASSERT_TRUE(door.WaitExit());
  }
  ASSERT_TRUE(IsSocket(SocketFile(dir))) << "a killed door leaves its socket";
  {
    CallHarness list(Monitor(dir, {}));
    ASSERT_TRUE(list.WaitExit());
    // The socket file is still there but nobody listens on it, so the list must not take the file
    // alone for a running node.
    EXPECT_TRUE(list.Sysop().Contains("No node is running here.")) << list.Sysop().Text();
  }
  NodeThree(dir);
  CallHarness door(Door(dir, CallerLine::kUartHeadless));
  ToTheMenu(door, dir);
  {
    CallHarness list(Monitor(dir, {}));
    // The new door has to be reachable at the path where the old socket lay, which a leftover file
    // alone would not achieve.
    ASSERT_TRUE(WaitAll({&door, &list}, [&] { return list.Sysop().Contains("ADA WATCHER"); }))
        << list.Sysop().Text();
  }
  CallHarness watch(Monitor(dir, {"3"}));
  EXPECT_TRUE(WaitAll({&door, &watch}, [&] { return watch.Sysop().Contains("HOME=Help"); })) << watch.Sysop().Text();
  watch.TypeSysop(kDetach);
  ASSERT_TRUE(WaitAll({&door, &watch}, [&] { watch.WaitExit(0); return watch.Exited(); }));
  door.TypeCaller("q");
  ASSERT_TRUE(door.WaitExit());
}

TEST(Monitor, ALocalCallIsNotWatched) {
  ScratchDirectory dir;
  NodeThree(dir);
  CallOptions options = Door(dir, CallerLine::kNone);
  options.args = {"LOCAL"};
  CallHarness local(options);
  ASSERT_TRUE(local.WaitSysop(kPressEnter, 15000)) << local.Sysop().Text();
  // The check is for node 1 and not for kNode, as is the attempt to attach below.
  EXPECT_FALSE(IsSocket(dir.Path() + "/" + monitor::SocketPath(1)));
  CallHarness watch(Monitor(dir, {"1"}));
  ASSERT_TRUE(watch.WaitExit());
  // Asking for a node that is not running is an error, with exit code 1 and its message on the
  // error output.
  EXPECT_EQ(watch.ExitCode(), 1);
  EXPECT_NE(watch.ErrorOutput().find("Node 1 is not running."), std::string::npos) << watch.ErrorOutput();
  local.TypeSysop("\r");
  ASSERT_TRUE(local.WaitSysop("Node Number :", 8000));
  local.TypeSysop("q");
  ASSERT_TRUE(local.WaitExit());
}

// A caller's name from the drop file with ESC, an 8-bit CSI (0x9B), DEL
// and a PC letter: the list shows each as the door's own screen does, as a
// PC glyph, and the sysop's terminal is not cleared or moved by it.
TEST(Monitor, TheListShowsANameAsTheSysopsTerminalCanTakeIt) {
  ScratchDirectory dir;
  NodeThree(dir);
  std::ifstream in(dir.Path() + "/DOOR.SYS", std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  const size_t at = text.find("ADA WATCHER");
  ASSERT_NE(at, std::string::npos);
  // 11 is the length of "ADA WATCHER". The literal is split because a hex escape takes in every
  // hex digit that follows: "\x9b2" or "\x7fC" would be read as one number.
  text.replace(at, 11,
               "ADA \x1b[2J\x9b"
               "2J\x7f"
               "Caf\x82");
  dir.Write("DOOR.SYS", text);
  CallHarness door(Door(dir, CallerLine::kUartHeadless));
  ToTheMenu(door, dir);
  CallHarness list(Monitor(dir, {}));
  ASSERT_TRUE(list.Started());
  ASSERT_TRUE(WaitAll({&door, &list}, [&] { return list.Sysop().Contains("Node  Caller"); }))
      << list.Sysop().Text();
  // The list has to be finished before its output is searched, or a control sent later would be
  // missed.
  ASSERT_TRUE(list.WaitExit());
  const std::string row = list.Sysop().Row(2);
  // (The door's drop-file reading already makes the ESC a blank.)
  EXPECT_NE(row.find("[2J\u00a2"
                     "2J\u2302"
                     "Caf\u00e9"),
            std::string::npos)
      << row;
  // The bytes as sent are searched, because a control that the emulator has obeyed leaves no
  // character on the screen.
  const std::string& sent = list.Sysop().Received();
  for (char raw : {'\x1b', '\x7f'})
    EXPECT_EQ(sent.find(raw), std::string::npos) << ::testing::PrintToString(sent);
  EXPECT_EQ(sent.find("\xc2\x9b"), std::string::npos) << "a C1 control in UTF-8";
  EXPECT_EQ(list.Sysop().Row(1).substr(0, 12), "Node  Caller") << "the screen was not cleared";
  door.TypeCaller("q");
  ASSERT_TRUE(door.WaitExit());
}

// Something planted where the node's socket goes: the door refuses it, says
// so in ZARK.LOG, and never makes its socket through a linked folder.
TEST(Monitor, APlantedSocketPathIsRefusedAndLogged) {
  // Each plant runs before the door starts, with the BBS directory as its argument. The lambdas
  // capture nothing, which is what lets them convert to a plain function pointer.
  struct Case {
    const char* what;
    void (*plant)(const std::string& dir);
    const char* logged;     // the entry ZARK.LOG names
    const char* untouched;  // a path that must stay as it was (empty: none)
  };
  const Case cases[] = {
      {"a regular file",
       [](const std::string& d) {
         std::filesystem::create_directory(d + "/NODES");
         std::ofstream(d + "/NODES/3.sock") << "planted";
       },
       "NODES/3.sock", ""},
      {"a dangling link",
       [](const std::string& d) {
         std::filesystem::create_directory(d + "/NODES");
         // The target does not exist, so a file found there afterwards would show that the door
         // had created it through the link.
         std::filesystem::create_symlink(d + "/elsewhere.sock", d + "/NODES/3.sock");
       },
       "NODES/3.sock", "/elsewhere.sock"},
      {"NODES a link",
       [](const std::string& d) {
         std::filesystem::create_directory(d + "/other");
         // Making the link throws if NODES is already there, so the sample directory must not
         // bring one.
         std::filesystem::create_directory_symlink(d + "/other", d + "/NODES");
       },
       "NODES", "/other/3.sock"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    NodeThree(dir);
    c.plant(dir.Path());
    CallHarness door(Door(dir, CallerLine::kUartHeadless));
    // ToTheMenu cannot be used here, because it demands the very socket that must not come about.
    ASSERT_TRUE(door.WaitCaller(kPressEnter, 15000)) << c.what << door.ErrorOutput();
    door.TypeCaller("\r");
    ASSERT_TRUE(door.WaitCaller("Node Number :", 8000)) << c.what;
    const std::string log = door.ReadDoorFile("ZARK.LOG");
    // The colon keeps the entries apart: "NODES: " does not match a line about "NODES/3.sock: ".
    EXPECT_NE(log.find(std::string(c.logged) + ": "), std::string::npos) << c.what << ": " << log;
    if (*c.untouched) {
      std::error_code ignored;
      // symlink_status does not follow links, so even a dangling link at this path would count as
      // something made there.
      EXPECT_FALSE(std::filesystem::exists(
          std::filesystem::symlink_status(dir.Path() + c.untouched, ignored)))
          << c.what << ": made through the link";
    }
    door.TypeCaller("q");
    ASSERT_TRUE(door.WaitExit()) << c.what;
    // A refused socket costs the sysop the monitor but not the caller the call, which still ends
    // normally.
    EXPECT_EQ(door.ExitCode(), 0) << c.what;
  }
}

// A program that connects to the node's socket over and over, sending
// garbage or nothing, while the caller types at the main menu: every key
// is answered.
TEST(Monitor, AFloodOfConnectionsDelaysNoKey) {
  ScratchDirectory dir;
  NodeThree(dir);
  CallHarness door(Door(dir, CallerLine::kUartHeadless));
  ToTheMenu(door, dir);
  const std::string path = SocketFile(dir);
  // Written by the test and read by the flood thread, hence atomic.
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    for (int i = 0; !stop; ++i) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      // Even rounds send garbage and odd ones close without a word. The length 10 is given
      // outright because the data ends in a zero byte, and MSG_NOSIGNAL keeps a connection the
      // door has closed from killing the test with SIGPIPE.
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && i % 2 == 0)
          [[maybe_unused]]
        ssize_t n = send(fd, "\x7fgarbage\xff\x00", 10, MSG_NOSIGNAL);
      close(fd);
    }
  });
  for (int key = 0; key < 4; ++key) {
    // The menu's text has been received before, so only what comes after this position counts as
    // the answer to the key.
    const size_t mark = door.Caller().Received().size();
    door.TypeCaller("z");  // chooses nothing: the menu comes again
    // EXPECT and not ASSERT: an early return would destroy the flood thread before it is joined,
    // and that ends the whole program.
    EXPECT_TRUE(door.WaitFor([&] {
      return door.Caller().Received().find("Node Number", mark) != std::string::npos;
    })) << "key "
        << key;
  }
  stop = true;
  flood.join();
  door.TypeCaller("q");
  ASSERT_TRUE(door.WaitExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

}  // namespace
