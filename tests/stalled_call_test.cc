// Calls that would hold the node for ever: a caller whose line stays up but
// who stops reading, and a protocol program that carries on after the
// caller hung up. Both end as a lost carrier.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/feature_call.h"
#include "support/loopback_bbs.h"

namespace {

TEST(StalledCallTest, ACallerWhoStopsReadingEndsAsALostCarrier) {
  if (!CallHarness::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";
  FeatureCall door({});
  door.UseFakeTime();
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  CallHarness& call = door.Call();
  call.SetCallerReading(false);
  // Every key redraws the menu: far more than the line can hold unread.
  for (int i = 0; i < 200; ++i) {
    call.TypeCaller("?");
    call.Pump(5);
  }
  call.Pump(1000);
  ASSERT_FALSE(call.Exited());
  // Long past the inactivity limit; the door is stuck sending, not waiting
  // for a key, so only the send's own limit can end it.
  call.SetFakeTime("+400");
  ASSERT_TRUE(call.WaitExit(15000)) << "the door still holds the node";
  EXPECT_EQ(call.ExitCode(), 0) << call.ErrorOutput();
  EXPECT_TRUE(call.Sysop().Contains("Carrier lost ...")) << call.Sysop().Text();
  EXPECT_FALSE(door.DoorFile("DOOR.SYS").empty()) << "the drop file is written back";
}

TEST(StalledCallTest, AProtocolProgramThatIgnoresTheHangUpIsEnded) {
  FeatureCall door({});
  door.WriteFile("download.ctl", "Report form (^REPORT.TXT^)\r\nfiles/report.txt\r\n");
  // A sender that ignores SIGHUP and SIGTERM and never ends by itself.
  door.WriteFile("zdown.bat",
                 "#!/bin/sh\necho $$ > PROTOCOL.PID\ntrap '' HUP TERM\n"
                 "while :; do sleep 0.1; done\n");
  std::filesystem::permissions(door.Directory().Path() + "/zdown.bat",
                               std::filesystem::perms::owner_all);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("x", "Input NUMBER of file to Download"));
  door.Type("1\r");
  ASSERT_TRUE(door.WaitRaw("Download Protocol : "));
  door.Type("z");
  CallHarness& call = door.Call();
  ASSERT_TRUE(call.WaitFor([&] { return !door.DoorFile("PROTOCOL.PID").empty(); }));
  const pid_t sender = std::stoi(door.DoorFile("PROTOCOL.PID"));
  call.DropCarrier();
  // SIGHUP, SIGTERM, SIGKILL, a short grace apart.
  ASSERT_TRUE(call.WaitExit(15000)) << "the door still waits for the sender";
  EXPECT_EQ(call.ExitCode(), 0) << call.ErrorOutput();
  EXPECT_TRUE(call.Sysop().Contains("Carrier lost ...")) << call.Sysop().Text();
  EXPECT_NE(kill(sender, 0), 0) << "the sender is gone";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A menu file far larger than the line holds unread: `megabytes` of text.
std::string LargeMenuFile(size_t megabytes) {
  std::string line(78, 'Z');
  line += "\r\n";
  std::string title;
  while (title.size() < megabytes * 1024 * 1024) title += line;
  return title;
}

// A caller with 3 minutes left who stops reading while the menu's file is
// sent, on the standard line (a pty on standard input and output, /FD):
// once two minutes have gone, the caller's time is up and the call ends as
// a lost carrier, with the reason in the run log. Three, not two: minutes
// are counted as the clock's minute turns, so a call that starts in the
// last seconds of a minute has one less by the time the file is sent.
TEST(StalledCallTest, ACallerWhoStopsReadingDuringALargeFileOnAPtyEndsAtTheTimeLimit) {
  if (!CallHarness::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";
  ScratchDirectory dir;
  dir.CopySample();
  std::string door_sys = TestDoorSys(true, 3);
  const std::string hour = "\r\n3600\r\n60\r\n";
  door_sys.replace(door_sys.find(hour), hour.size(), "\r\n180\r\n3\r\n");
  dir.Write("DOOR.SYS", door_sys);
  dir.Write("main.ans", LargeMenuFile(2));
  CallOptions options;
  options.args = {"DOOR.CFG", "/FD"};
  options.directory = dir.Path();
  options.line = CallerLine::kFossil;
  options.fake_time = "+0";
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitCaller("Press (ENTER) to Continue", 20000)) << call.Caller().Text();
  // The main menu shows main.ans: the caller reads a little of it, a few KB
  // at a time, and stops.
  call.SetCallerReading(false);
  call.TypeCaller("\r");
  std::string seen;
  for (int waited = 0; waited < 20000 && seen.find("ZZZZZZZZ") == std::string::npos; waited += 10) {
    pollfd p{call.CallerDescriptor(), POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(call.CallerDescriptor(), buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  ASSERT_NE(seen.find("ZZZZZZZZ"), std::string::npos) << "the menu file never started";
  call.Pump(1500);
  ASSERT_FALSE(call.Exited()) << "the file cannot have gone out yet";
  call.SetFakeTime("+125");
  ASSERT_TRUE(call.WaitExit(15000)) << "the door still holds the node";
  EXPECT_EQ(call.ExitCode(), 0) << call.ErrorOutput();
  EXPECT_TRUE(call.Sysop().Contains("Carrier lost ...")) << call.Sysop().Text();
  const std::string log = call.ReadDoorFile("ZARK.LOG");
  EXPECT_NE(log.find("took nothing"), std::string::npos) << log;
  EXPECT_NE(log.find("time is up"), std::string::npos) << log;
}

// The same on a socket line the BBS hands over (DOOR32.SYS type 2, 45
// minutes left): the caller's receive window is kept small, and the file
// is larger than the door's socket takes, so it backs up in the door.
TEST(StalledCallTest, ACallerWhoStopsReadingDuringALargeFileOnASocketEndsAtTheTimeLimit) {
  const char* library = nullptr;
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1"})
    if (access(path, R_OK) == 0) library = path;
  if (library == nullptr) GTEST_SKIP() << "libfaketime is not installed";
  ScratchDirectory dir;
  dir.CopySample();
  dir.Write("DOOR.CFG", "DOOR32.SYS\r\nSocket BBS\r\nSam\r\nSysop\r\n");
  // A loopback socket buffers up to about 4 MB unread on the door's side.
  dir.Write("main.ans", LargeMenuFile(8));
  const std::string clock_file =
      dir.Path() + "/../" + std::filesystem::path(dir.Path()).filename().string() + ".faketime";
  std::ofstream(clock_file) << "+0\n";
  // The door the BBS starts runs on the test's clock file.
  setenv("LD_PRELOAD", library, 1);
  setenv("FAKETIME_TIMESTAMP_FILE", clock_file.c_str(), 1);
  setenv("FAKETIME_NO_CACHE", "1", 1);
  // The sanitizer runtime wants to be first; the preload comes before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_before = asan ? asan : "";
  setenv("ASAN_OPTIONS",
         (asan_before.empty() ? "" : asan_before + ":").append("verify_asan_link_order=0").c_str(),
         1);
  LoopbackBbs bbs({BbsKind::kDoor32Socket, dir.Path(), {"DOOR.CFG", "CP437"}});
  unsetenv("LD_PRELOAD");
  unsetenv("FAKETIME_TIMESTAMP_FILE");
  unsetenv("FAKETIME_NO_CACHE");
  if (asan) setenv("ASAN_OPTIONS", asan_before.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  ASSERT_TRUE(bbs.Started());
  // A small receive window from the start: the file backs up in the door.
  const int line = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 4096;
  setsockopt(line, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(bbs.Port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(line, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Answer the probes until the file starts, then stop reading.
  std::string seen;
  size_t answered = 0;
  bool entered = false;
  for (int waited = 0; waited < 20000 && seen.find("ZZZZZZZZ") == std::string::npos; waited += 10) {
    if (!entered && seen.find("to Continue") != std::string::npos) {
      ASSERT_EQ(write(line, "\r", 1), 1);  // the main menu shows main.ans
      entered = true;
    }
    pollfd p{line, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(line, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
    for (size_t at; (at = seen.find("\x1b[6n", answered)) != std::string::npos; answered = at + 4)
      ASSERT_EQ(write(line, "\x1b[1;1R", 6), 6);
  }
  ASSERT_NE(seen.find("ZZZZZZZZ"), std::string::npos)
      << "the menu file never started: " << seen.size() << " bytes; "
      << ReadText(dir.Path() + "/door.err");
  EXPECT_FALSE(bbs.WaitExit(1500)) << "the file cannot have gone out yet";
  std::ofstream(clock_file, std::ios::trunc) << "+2640\n";  // 44 minutes on
  EXPECT_TRUE(bbs.WaitExit(15000)) << "the door still holds the node";
  EXPECT_EQ(ReadText(dir.Path() + "/door.err"), "");
  EXPECT_EQ(bbs.ExitCode(), 0);
  const std::string log = ReadText(dir.Path() + "/ZARK.LOG");
  // 44 minutes on, the line has also been stalled past the inactivity
  // limit: either reason ends it.
  EXPECT_NE(log.find("took nothing"), std::string::npos) << log;
  std::string rest;
  char buffer[65536];
  for (ssize_t n; (n = read(line, buffer, sizeof buffer)) > 0;)
    rest.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(rest.find("time has expired"), std::string::npos)
      << seen.size() << " + " << rest.size();
  close(line);
  std::filesystem::remove(clock_file);
}

}  // namespace
