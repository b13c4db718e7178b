// What a sysop installs with cmake --install: the sample's protocol scripts
// are programs, and a door directory made from the installed sample sends a
// file by Zmodem with the installed door.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/run_program.h"
#include "support/call_harness.h"
#include "support/feature_call.h"
#include "support/loopback_bbs.h"
#include "support/receiver_terminal.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary, so a comparison of two results is byte for byte, line ends included.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

TEST(InstallTest, TheInstalledSampleSendsAFileByZmodem) {
  // cmake does the installing and lrzsz supplies rz, the receiving end of the transfer; without
  // either there is nothing to test, so the test skips.
  if (!LrzszInstalled() || !ProgramInstalled("cmake"))
    GTEST_SKIP() << "lrzsz or cmake is not installed";
  ScratchDirectory scratch;
  const std::string prefix = scratch.Path() + "/prefix";
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  RunOptions install;
  install.stdout_fd = quiet;
  install.stderr_fd = quiet;
  // Installs under the scratch directory, so the run needs no special rights and leaves the
  // system's own directories alone.
  const RunResult installed =
      RunProgram({"cmake", "--install", ZARK_BINARY_DIR, "--prefix", prefix}, install);
  close(quiet);
  ASSERT_TRUE(installed.Succeeded()) << installed.exit_code;

  const fs::path sample = fs::path(prefix) / "share/zarkane/sample";
  for (const char* script : {"xdown.bat", "ydown.bat", "zdown.bat"}) {
    struct stat st {};
    ASSERT_EQ(stat((sample / script).c_str(), &st), 0) << script;
    // The mask drops the file type from st_mode. 0755 has the execute bits that let a script be
    // started as a program.
    EXPECT_EQ(st.st_mode & 0777, 0755u) << script;
  }

  // The sysop's door directory: a copy of the installed sample.
  const fs::path door = fs::path(scratch.Path()) / "door";
  fs::copy(sample, door, fs::copy_options::recursive);
  // The stream is a temporary: it is closed at the end of this statement, so DOOR.SYS is complete
  // on disk before the call starts.
  std::ofstream(door / "DOOR.SYS", std::ios::binary) << TestDoorSys(true, 3);
  CallOptions options;
  options.program = prefix + "/bin/zarkane";
  options.args = {"DOOR.CFG"};
  options.directory = door.string();
  options.rows = 24;
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitCaller("Press (ENTER) to Continue", 20000)) << call.Caller().Text();
  call.TypeCaller("\r");
  ASSERT_TRUE(call.WaitCaller("Node Number :")) << call.Caller().Text();
  call.Pump(200);
  call.TypeCaller("X");
  ASSERT_TRUE(call.WaitCaller("Input NUMBER of file to Download")) << call.Caller().Text();
  for (const char* key : {"1", "\r"}) {
    call.Pump(50);
    call.TypeCaller(key);
  }
  ASSERT_TRUE(call.WaitCaller("Download Protocol :")) << call.Caller().Text();
  // "Node Number :" has already been received once. Searching from this length on finds only the
  // menu that follows the transfer.
  const size_t from = call.Caller().Received().size();
  call.TypeCaller("Z");
  const std::string inbox = scratch.Path() + "/inbox";
  fs::create_directories(inbox);
  // While rz talks on the caller's line, the harness must not read from it too, or it would take
  // bytes that belong to the transfer. The callback keeps the call running with the caller's
  // reading off, then turns it on again.
  ReceiverRun run{{"rz", "-y"}, inbox, false, 60, [&call](int ms) {
                    call.SetCallerReading(false);
                    call.Pump(ms);
                    call.SetCallerReading(true);
                  }};
  const Received got = ReceiveOnLine(call.CallerDescriptor(), run);
  // What came in behind the transfer goes to the caller's screen, as it may already hold part of
  // the menu waited for below.
  call.Caller().Feed(got.after);
  EXPECT_TRUE(got.result.Succeeded());
  // The first entry of the sample's list, intact under its own name.
  EXPECT_EQ(ReadAll(fs::path(inbox) / "report.txt"), ReadAll(door / "files/report.txt"));
  EXPECT_TRUE(call.WaitFor(
      [&] { return call.Caller().Received().find("Node Number :", from) != std::string::npos; },
      15000))
      << call.Caller().Text();
  call.TypeCaller("Q");
  EXPECT_TRUE(call.WaitExit(15000));
}
