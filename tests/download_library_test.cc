// The download library: the sysop's list in pages of fifteen, the number and
// protocol questions, and the protocol program started with the port and the
// entry's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/feature_call.h"

namespace {

std::string ControlFile(int entries, bool last_without_path = false) {
  std::string text;
  for (int i = 1; i <= entries; ++i) {
    // The carets are in the file but not on the screen: the tests expect "File number 15 offered".
    text += "File number " + std::to_string(i) + " ^offered^\r\n";
    // With last_without_path the file stops after the last description: two entries give three
    // lines, and only F1 has a path.
    if (!(last_without_path && i == entries)) text += "files/F" + std::to_string(i) + ".TXT\r\n";
  }
  return text;
}

// A protocol program that notes its arguments instead of sending.
void RecordingProtocols(FeatureCall& door) {
  // $0 tells which script ran, $1 is the port and $2 the path. The scripts append, so SENT.TXT
  // grows by one line for each run within a test.
  for (const char* name : {"xdown.bat", "ydown.bat", "zdown.bat"}) {
    const std::string path = door.Directory().Path() + "/" + name;
    door.WriteFile(name, std::string("#!/bin/sh\nprintf '%s|%s|%s\\n' \"$0\" \"$1\" \"$2\" >> SENT.TXT\n"));
    // A script must be executable to be started by name; this sets the owner's read, write and
    // execute bits.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
}

const std::string kNumberPrompt = "Input NUMBER of file to Download ( Q to QUIT ) : ";

// Into the library, past `pauses` page pauses, to the number question.
bool ToNumberPrompt(FeatureCall& door, int pauses = 0) {
  if (!door.Choose("x", "to help you in your research.")) return false;
  for (int i = 0; i < pauses; ++i) {
    if (!door.WaitRaw(") to Continue")) return false;
    // Without this the next round, or the wait after the loop, could be met by text from the page
    // just left.
    door.TakeReceived();
    door.Type("\r");
  }
  return door.WaitRaw(kNumberPrompt);
}

}  // namespace

// A page that is exactly full still pauses, though no entry follows: 15 entries give one pause, as
// 16 do.
TEST(DownloadLibraryTest, FifteenEntriesThenThePause) {
  FeatureCall door({});
  door.WriteFile("download.ctl", ControlFile(15));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("X", "File number 15 offered"));
  ASSERT_TRUE(door.Wait("Press (ENTER) to Continue"));
  EXPECT_TRUE(door.Screen().Contains(" 15     File number 15 offered")) << door.Screen().Text();
  door.TakeReceived();
  door.Type("\r");
  ASSERT_TRUE(door.WaitRaw(kNumberPrompt));
  door.Type("q\r");
  ASSERT_TRUE(door.AtMenu());
}

// One call makes four choices in turn, so SENT.TXT and the remembered protocol letter carry over
// from one to the next.
TEST(DownloadLibraryTest, SixteenEntriesAndTheChoice) {
  FeatureCall door({});
  door.WriteFile("download.ctl", ControlFile(16));
  RecordingProtocols(door);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("X", "File number 15 offered"));
  ASSERT_TRUE(door.Wait("Press (ENTER) to Continue"));
  EXPECT_FALSE(door.Screen().Contains("File number 16"));
  door.TakeReceived();
  door.Type("\r");
  ASSERT_TRUE(door.Wait(" 16     File number 16 offered"));
  ASSERT_TRUE(door.WaitRaw(kNumberPrompt));

  // 2.6 chooses entry 3; protocol z runs zdown.bat with port 1 and the path.
  door.TakeReceived();
  door.Type("2.6\r");
  ASSERT_TRUE(door.WaitRaw("Download Protocol : "));
  door.TakeReceived();
  door.Type("z");
  ASSERT_TRUE(door.AtMenu(10000));
  // Comparing the whole file also shows that the program ran once and no more.
  EXPECT_EQ(door.DoorFile("SENT.TXT"), "./zdown.bat|1|files/F3.TXT\n");

  // 2.4 chooses entry 2.
  ASSERT_TRUE(ToNumberPrompt(door, 1)) << door.Screen().Text();
  door.TakeReceived();
  door.Type("2.4\r");
  ASSERT_TRUE(door.WaitRaw("Download Protocol : "));
  door.Type("x");
  ASSERT_TRUE(door.AtMenu(10000));
  EXPECT_EQ(door.DoorFile("SENT.TXT"), "./zdown.bat|1|files/F3.TXT\n./xdown.bat|1|files/F2.TXT\n");

  // Protocol K: nothing runs.
  ASSERT_TRUE(ToNumberPrompt(door, 1)) << door.Screen().Text();
  door.TakeReceived();
  door.Type("1\r");
  ASSERT_TRUE(door.WaitRaw("Download Protocol : "));
  door.Type("K");
  ASSERT_TRUE(door.AtMenu(10000));
  EXPECT_EQ(door.DoorFile("SENT.TXT"), "./zdown.bat|1|files/F3.TXT\n./xdown.bat|1|files/F2.TXT\n");

  // Beyond the last entry: the protocol is asked, then the message.
  ASSERT_TRUE(ToNumberPrompt(door, 1)) << door.Screen().Text();
  door.TakeReceived();
  // 17 is one past the 16 entries but below 501, so it is not turned away at the number question
  // itself.
  door.Type("17\r");
  ASSERT_TRUE(door.WaitRaw("Download Protocol : "));
  door.Type("z");
  ASSERT_TRUE(door.Wait(" You have entered an Incorrect Number to Download..."));
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_TRUE(door.Quit());
  // The protocol letter the caller picked last goes back to the BBS (line 27).
  const std::string doorsys = door.DoorFile("DOOR.SYS");
  std::size_t at = 0;
  for (int line = 1; line < 27 && at != std::string::npos; ++line) {
    at = doorsys.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  ASSERT_NE(at, std::string::npos);
  // The last letter typed was a small z; it is stored as a capital and has replaced the K before
  // it. The CRLF in the comparison shows that the line holds nothing else.
  EXPECT_EQ(doorsys.substr(at, 3), "Z\r\n");
}

// The whole list again from the top, past its pauses, to the number question.
bool ListedAgain(FeatureCall& door, int pauses) {
  // Unlike ToNumberPrompt this types no menu choice: the list must come by itself, after the first
  // choice or after a refused number.
  if (!door.WaitRaw("to help you in your research.")) return false;
  for (int page = 1; page <= pauses; ++page) {
    if (!door.WaitRaw(") to Continue")) return false;
    door.TakeReceived();
    door.Type("\r");
  }
  return door.WaitRaw(kNumberPrompt);
}

TEST(DownloadLibraryTest, EntryFiveHundredAndOneIsListedButCannotBeChosen) {
  FeatureCall door({});
  door.WriteFile("download.ctl", ControlFile(501));
  RecordingProtocols(door);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("X", "to help you in your research."));
  // 34 pages of fifteen: 33 pauses.
  ASSERT_TRUE(ListedAgain(door, 33));
  // 33 pages hold entries 1 to 495, so the last page shows 496 to 501 and, not being full, has no
  // pause.
  EXPECT_TRUE(door.Screen().Contains(" 501     File number 501 offered")) << door.Screen().Text();
  door.TakeReceived();
  door.Type("501\r");
  // No protocol question comes here, unlike 17 among 16 entries: 501 is over the fixed limit, so
  // the list starts again.
  ASSERT_TRUE(ListedAgain(door, 33));
  EXPECT_FALSE(door.Call().DoorFileExists("SENT.TXT"));
  door.Type("Q\r");
  ASSERT_TRUE(door.AtMenu());
}

TEST(DownloadLibraryTest, AnswersThatAreNoNumberFromOneToFiveHundredShowTheListAgain) {
  FeatureCall door({});
  door.WriteFile("download.ctl", ControlFile(3));
  RecordingProtocols(door);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(ToNumberPrompt(door));
  // The fractions test the limits after rounding: 0.4 becomes 0 and 500.6 becomes 501, both just
  // outside 1 to 500.
  for (const char* answer : {"abc\r", "0\r", "-3\r", "0.4\r", "500.6\r"}) {
    door.TakeReceived();
    door.Type(answer);
    ASSERT_TRUE(ListedAgain(door, 0)) << answer;
  }
  EXPECT_FALSE(door.Call().DoorFileExists("SENT.TXT"));
  door.Type("q\r");
  ASSERT_TRUE(door.AtMenu());
}

// The entry is listed as number 2, but choosing it ends like a number beyond the last entry, after
// the protocol question.
TEST(DownloadLibraryTest, ALastDescriptionWithoutItsPathCannotBeSent) {
  FeatureCall door({});
  door.WriteFile("download.ctl", ControlFile(2, true));
  RecordingProtocols(door);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(ToNumberPrompt(door)) << door.Screen().Text();
  EXPECT_TRUE(door.Screen().Contains(" 2     File number 2 offered"));
  door.TakeReceived();
  door.Type("2\r");
  ASSERT_TRUE(door.WaitRaw("Download Protocol : "));
  door.Type("z");
  ASSERT_TRUE(door.Wait(" You have entered an Incorrect Number to Download..."));
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_FALSE(door.Call().DoorFileExists("SENT.TXT"));
}

TEST(DownloadLibraryTest, NoControlFile) {
  FeatureCall door({}, false);
  // remove() only returns false when there is no such file, so this works whether or not the
  // directory was given one.
  std::filesystem::remove(door.Directory().Path() + "/download.ctl");
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("X", "No Files To Download."));
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
}
