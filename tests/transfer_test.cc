// A real transfer: the caller downloads the listing with Zmodem, the door's
// zdown.bat running lrzsz's sz on the caller's line and the caller's side
// receiving with rz, and Info-ZIP accepts the archive that arrives.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/run_program.h"
#include "support/feature_call.h"

namespace {

bool Installed(const std::string& program) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    if (access((dir + program).c_str(), X_OK) == 0) return true;
  }
  return false;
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
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  RunOptions options;
  options.stdin_fd = door.Call().CallerDescriptor();
  options.stdout_fd = door.Call().CallerDescriptor();
  options.stderr_fd = null_fd;
  options.directory = inbox;
  // rz reads the line as a terminal program does, blocking.
  const int master = door.Call().CallerDescriptor();
  const int flags = fcntl(master, F_GETFL);
  fcntl(master, F_SETFL, flags & ~O_NONBLOCK);
  const RunResult received = RunProgram({"timeout", "60", "rz", "-y"}, options);
  fcntl(master, F_SETFL, flags);
  close(null_fd);
  EXPECT_TRUE(received.Succeeded()) << "rz ended " << received.exit_code;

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
