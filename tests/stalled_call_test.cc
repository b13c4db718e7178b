// Calls that would hold the node for ever: a caller whose line stays up but
// who stops reading, and a protocol program that carries on after the
// caller hung up. Both end as a lost carrier.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "support/feature_call.h"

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

}  // namespace
