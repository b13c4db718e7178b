// What callers see on their own terminals: a 25-row screen shows what a
// 24-row one does, the scrolling region comes back however the call ends, a
// key at a prompt is taken at once, and what a file transfer's receiver still
// sends after the transfer never reaches the menu.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/main_menu.h"
#include "kit/state/kit_state.h"
#include "support/feature_call.h"
#include "testsupport/call_test_setup.h"
#include "testsupport/simulated_clock.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kHoldRows = "\x1b[1;24r";
const char* const kGiveBackRows = "\x1b" "7" "\x1b[r" "\x1b" "8";

std::string ControlFile(int entries) {
  std::string text;
  for (int i = 1; i <= entries; ++i)
    text += "File number " + std::to_string(i) + " ^offered^\r\nfiles/F" + std::to_string(i) + ".TXT\r\n";
  return text;
}

// Rows 1-24 of a screen; below them a taller terminal must show nothing.
std::string FirstRows(const VirtualTerminal& screen) {
  std::string rows;
  for (int r = 1; r <= 24; ++r) rows += screen.Row(r) + "\n";
  return rows;
}

std::string BelowRow24(const VirtualTerminal& screen) {
  std::string rows;
  for (int r = 25; r <= screen.Rows(); ++r) rows += screen.Row(r);
  return rows;
}

// The title screen, then the 40-entry download list at each of its pauses
// and at its question, as a caller with `rows` rows sees them.
std::vector<std::string> TitleAndDownloadList(int rows) {
  std::vector<std::string> screens;
  FeatureCall door({});
  door.UseCallerRows(rows);
  door.WriteFile("download.ctl", ControlFile(40));
  if (!door.Start()) {
    ADD_FAILURE() << rows << " rows: no main menu\n" << door.Screen().Text();
    return screens;
  }
  screens.push_back(door.TitleScreen());
  EXPECT_NE(door.TitleScreen().find("Online UFO Database"), std::string::npos) << door.TitleScreen();
  if (!door.Choose("x", "File number 15 offered")) return screens;
  for (const char* pause : {"File number 30 offered", "File number 40 offered"}) {
    if (!door.WaitRaw(") to Continue")) return screens;
    door.Call().Pump(100);
    screens.push_back(FirstRows(door.Screen()));
    EXPECT_EQ(BelowRow24(door.Screen()), "") << rows;
    door.TakeReceived();
    door.Type("\r");
    if (!door.Wait(pause)) return screens;
  }
  if (!door.WaitRaw("Input NUMBER of file to Download")) return screens;
  door.Call().Pump(100);
  screens.push_back(FirstRows(door.Screen()));
  EXPECT_EQ(BelowRow24(door.Screen()), "") << rows;
  // An ANSI caller's scrolling is held to rows 1-24 whatever its size.
  EXPECT_NE(door.Screen().Received().find(kHoldRows), std::string::npos);
  return screens;
}

}  // namespace

TEST(CallerScreensTest, TwentyFiveRowsShowWhatTwentyFourRowsShow) {
  const std::vector<std::string> on24 = TitleAndDownloadList(24);
  std::vector<std::string> on25 = TitleAndDownloadList(25);
  ASSERT_EQ(on24.size(), 4u);
  ASSERT_EQ(on25.size(), 4u);
  // The title screen read back whole: 24 rows against 25 with a blank last one.
  ASSERT_EQ(on25[0].substr(on25[0].size() - 1), "\n");
  on25[0].pop_back();
  EXPECT_EQ(on24[0], on25[0]);
  for (size_t i = 1; i < on24.size(); ++i) EXPECT_EQ(on24[i], on25[i]) << "screen " << i;
  // The block letters' staircase ends on the screen (the title is 41 stars,
  // three title lines and twenty lines of letters).
  EXPECT_NE(on24[0].find("Online UFO Database"), std::string::npos);
  // Every entry of the list was seen on one of its pages.
  std::string all;
  for (size_t i = 1; i < on24.size(); ++i) all += on24[i];
  for (int n = 1; n <= 40; ++n)
    EXPECT_NE(all.find(" " + std::to_string(n) + "     File number " + std::to_string(n) + " offered"),
              std::string::npos)
        << n;
}

namespace {

enum class WayOut { kQuit, kHangUpSignal, kError };

// The caller's screen scrolls whole again: a line end on its last row moves
// what is there up.
bool ScrollsWhole(VirtualTerminal& screen) {
  screen.Feed("\x1b[25;1HLAST\r\n");
  return screen.Row(24) == "LAST" && screen.Row(25).empty();
}

}  // namespace

TEST(CallerScreensTest, TheScrollingRegionIsGivenBackOnEveryWayOut) {
  for (WayOut way : {WayOut::kQuit, WayOut::kHangUpSignal, WayOut::kError}) {
    FeatureCall door(NumberedRecords(3));
    door.UseCallerRows(25);
    ASSERT_TRUE(door.Start()) << door.Screen().Text();
    const std::string& received = door.Screen().Received();
    const size_t held = received.find(kHoldRows);
    ASSERT_NE(held, std::string::npos);
    switch (way) {
      case WayOut::kQuit:
        ASSERT_TRUE(door.Quit());
        EXPECT_EQ(door.Call().ExitCode(), 0);
        break;
      case WayOut::kHangUpSignal:
        // The BBS signals a lost carrier while the line is still there.
        door.Call().SendSignal(SIGHUP);
        ASSERT_TRUE(door.Call().WaitExit());
        EXPECT_EQ(door.Call().ExitCode(), 0);
        break;
      case WayOut::kError: {
        // The database cannot be read: a run-time error ends the call.
        const std::string dat = door.Directory().Path() + "/UFO.DAT";
        std::filesystem::remove(dat);
        std::filesystem::create_directory(dat);
        door.Type("c");
        ASSERT_TRUE(door.Call().WaitExit());
        EXPECT_NE(door.Call().ExitCode(), 0);
        EXPECT_TRUE(door.Call().DoorFileExists("HXWERK.ERR"));
        break;
      }
    }
    door.Call().Pump(100);
    const size_t given_back = received.rfind(kGiveBackRows);
    ASSERT_NE(given_back, std::string::npos) << static_cast<int>(way);
    EXPECT_GT(given_back, held);
    EXPECT_EQ(received.find(kHoldRows, held + 1), std::string::npos);
    EXPECT_TRUE(ScrollsWhole(door.Screen())) << static_cast<int>(way) << "\n" << door.Screen().Text();
  }
}

TEST(CallerScreensTest, APlainCallerIsNeverGivenAScrollingRegion) {
  FeatureCall door(NumberedRecords(3), false);
  door.UseCallerRows(25);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Quit());
  EXPECT_EQ(door.Screen().Received().find(kHoldRows), std::string::npos);
  EXPECT_EQ(door.Screen().Received().find("\x1b[r"), std::string::npos);
}

// Ten menu prompts in a row, each answered at its first wait: each key is
// taken at once, with no further wait (an answer that ended must not leave
// a later prompt to wait out another second before it looks at its input).
// The door runs in this process on the simulated clock, so the check is of
// the behaviour, not of a machine's speed.
TEST(CallerScreensTest, TheFirstKeyOfEveryPromptIsTakenAtOnce) {
  ScratchDoorDirectory dir;
  TestCallOptions options;
  // Just after a whole second, so that a prompt that waits to the next one
  // would wait most of a second.
  options.start.millisecond = 20;
  RecordingPort* port = SetUpTestCall(options);
  // The menu's prompt: the answer's place at row 10, column 33.
  auto prompts = [&] {
    std::size_t n = 0;
    for (auto at = port->Sent().find("\x1b[10;33f"); at != std::string::npos;
         at = port->Sent().find("\x1b[10;33f", at + 1))
      ++n;
    return n;
  };
  std::size_t answered = 0;
  int lateWaits = 0;
  SetFakeWaitHook([&] {
    if (port->CharsWaiting() > 0) ++lateWaits;  // a wait with the key already there
    if (prompts() > answered) {
      answered = prompts();
      port->Feed("z");
    }
  });
  for (int prompt = 1; prompt <= 10; ++prompt) {
    MainMenuCycle();
    EXPECT_EQ(InputText, "z") << "prompt " << prompt;
  }
  SetFakeWaitHook(nullptr);
  EXPECT_EQ(answered, 10u);
  EXPECT_EQ(lateWaits, 0) << "a prompt waited again with its key in the buffer";
  TearDownTestCall();
}

// A protocol program ends while the caller's receiver still sends the last
// headers of its session (Zmodem headers hold menu letters such as B and D):
// none of it may reach the menu.
TEST(CallerScreensTest, WhatTheReceiverSendsAfterADownloadNeverReachesTheMenu) {
  FeatureCall door({});
  door.WriteFile("download.ctl", ControlFile(1));
  door.WriteFile("zdown.bat", "#!/bin/sh\nprintf 'SENDING\\r\\n'\nsleep 0.2\n");
  std::filesystem::permissions(door.Directory().Path() + "/zdown.bat", std::filesystem::perms::owner_all);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("x", "Input NUMBER of file to Download"));
  door.Type("1\r");
  ASSERT_TRUE(door.WaitRaw("Download Protocol : "));
  door.TakeReceived();
  door.Type("z");
  ASSERT_TRUE(door.WaitRaw("SENDING"));
  const size_t after_program = door.Screen().Received().size();
  // rz's ZFIN and a few keys more, for most of a second after the program.
  const std::string kFin = "**\x18" "B0800000000022d\r\n\x8a";
  for (int i = 0; i < 8; ++i) {
    door.Call().TypeCaller(kFin + "bd");
    door.Call().Pump(100);
  }
  ASSERT_TRUE(door.AtMenu(15000)) << door.Screen().Text();
  door.Call().Pump(1500);
  const std::string since = door.Screen().Received().substr(after_program);
  // The menu came once, and no feature ran.
  size_t menus = 0;
  for (size_t at = since.find("Node Number :"); at != std::string::npos; at = since.find("Node Number :", at + 1))
    ++menus;
  EXPECT_EQ(menus, 1u) << door.Screen().Text();
  for (const char* feature : {" Selection >", "Search Word", "-- QuickScan UFO Database",
                              "-- Download Database Sightings", "You will now be able to add"})
    EXPECT_EQ(since.find(feature), std::string::npos) << feature;
  // The menu takes a key as ever.
  EXPECT_TRUE(door.Quit());
}
