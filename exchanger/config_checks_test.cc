/*
 * Feeds file texts to the checks and compares the error number and a part of the error line. Check
 * turns a raised DoorError into an Outcome, so most cases are rows of a table. The MAIL.CFG tests
 * parse their text first, which supplies the line numbers, and run inside a scratch directory,
 * because the door directory has to be the working directory and the mail folders are named
 * relative to it. The node.dat test works on text alone.
 */
#include "exchanger/config_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exchanger/error_line.h"
#include "platform/error.h"
#include "testsupport/scratch_dir.h"

namespace {

// Number 0 with an empty line means that nothing was raised.
struct Outcome {
  int number = 0;
  std::string line;
};

// Catches DoorError alone; another exception passes through and fails the test.
template <typename F>
Outcome Check(F f) {
  try {
    f();
  } catch (const DoorError& e) {
    return {e.number(), ErrorLine(e)};
  }
  return {};
}

// A door directory as the working directory, with its two mail folders.
class ConfigChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    mkdir("net", 0755);
    mkdir("in", 0755);
    // A real folder with an inode of its own, for the case where the door directory exists but is
    // not the working directory.
    mkdir("elsewhere", 0755);
    // Exists without being a folder, so stat succeeds and the S_ISDIR test has to refuse it.
    WriteWholeFile("plain-file", "");
  }
  // Runs before dir_ is destroyed, so the process has left the scratch directory by then.
  void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }
  // Parsing stays outside Check: an error from ParseMailConfig fails the test instead of passing
  // for a check's outcome.
  Outcome CheckText(const std::string& text) {
    std::vector<int> lines;
    const ExchangerConfig config = ParseMailConfig(text, &lines);
    return Check([&] { CheckMailConfig(config, lines); });
  }
  ScratchDir dir_;
  char old_cwd_[4096];
};

TEST_F(ConfigChecksTest, EachMailConfigValueForItsKind) {
  const std::string door = dir_.path();
  // `first` gets its line end here, while `address` and `dirs` bring their own, so a case can
  // change how many lines they hold.
  const auto cfg = [&](const std::string& first, const std::string& address, const std::string& dirs) {
    return first + "\r\n" + address + dirs;
  };
  const std::string address = "1\r\n234\r\n56\r\n0\r\n";
  const std::string dirs = door + "\r\nnet\r\nin\r\n";
  const struct {
    const char* label;
    std::string text;
    int error;
    std::string said;  // part of the error line
  } cases[] = {
      {"sound", cfg("UFO Net", address, dirs), 0, ""},
      {"quoted comma", cfg("\"UFO Net, West Coast\"", address, dirs), 0, ""},
      {"blanks around numbers", cfg("x", " 1 \r\n234\r\n 56\r\n0 \r\n", dirs), 0, ""},
      {"a DOS door directory", cfg("x", address, "C:\\DOOR\r\nnet\r\nin\r\n"), 0, ""},
      {"comma in line 1", cfg("UFO Net, West Coast", address, dirs), err::kTypeMismatch,
       "MAIL.CFG line 1: the zone \"West Coast\" is not a whole number from 1 to 32767; a comma ends a value, so "
       "put a value that holds one in double quotes"},
      {"comma with a number after it", cfg("Region, 1", address, dirs), err::kBadFileName,
       "MAIL.CFG line 5: the door directory \"0\" is not a full path"},
      {"zone 0", cfg("x", "0\r\n234\r\n56\r\n0\r\n", dirs), err::kTypeMismatch, "MAIL.CFG line 2: the zone \"0\""},
      {"net with a fraction", cfg("x", "1\r\n2.5\r\n56\r\n0\r\n", dirs), err::kTypeMismatch,
       "MAIL.CFG line 3: the net \"2.5\" is not a whole number from 0 to 32767"},
      {"node too large", cfg("x", "1\r\n234\r\n40000\r\n0\r\n", dirs), err::kOverflow,
       "MAIL.CFG line 4: the node \"40000\""},
      {"node no header holds", cfg("x", "1\r\n1E9\r\n56\r\n0\r\n", dirs), err::kOverflow, "line 3: the net \"1E9\""},
      {"negative point", cfg("x", "1\r\n234\r\n56\r\n-1\r\n", dirs), err::kTypeMismatch, "line 5: the point \"-1\""},
      {"empty point", cfg("x", "1\r\n234\r\n56\r\n\r\n", dirs), err::kTypeMismatch, "line 5: the point \"\""},
      {"no door directory", cfg("x", address, "\r\nnet\r\nin\r\n"), err::kPathNotFound, "line 6: no door directory"},
      {"relative door directory", cfg("x", address, "door\r\nnet\r\nin\r\n"), err::kBadFileName,
       "line 6: the door directory \"door\" is not a full path"},
      {"missing door directory", cfg("x", address, door + "/gone\r\nnet\r\nin\r\n"), err::kPathNotFound,
       "line 6: the door directory \"" + door + "/gone\" does not exist"},
      {"another directory", cfg("x", address, door + "/elsewhere\r\nnet\r\nin\r\n"), err::kBadFileName,
       "is not the directory zarkpost runs in"},
      {"blank in the door directory", cfg("x", address, "\"/home/my door\"\r\nnet\r\nin\r\n"), err::kBadFileName,
       "MAIL.CFG line 6: the door directory \"/home/my door\" holds a blank"},
      {"missing netmail folder", cfg("x", address, door + "\r\nnetmail\r\nin\r\n"), err::kPathNotFound,
       "MAIL.CFG line 7: the netmail folder \"netmail\" does not exist"},
      {"netmail folder a file", cfg("x", address, door + "\r\nplain-file\r\nin\r\n"), err::kPathNotFound,
       "line 7: the netmail folder \"plain-file\" is not a folder"},
      {"no inbound folder", cfg("x", address, door + "\r\nnet\r\n\"\"\r\n"), err::kPathNotFound,
       "MAIL.CFG line 8: no inbound folder"},
      {"missing inbound folder", cfg("x", address, door + "\r\nnet\r\ninbound\r\n"), err::kPathNotFound,
       "line 8: the inbound folder \"inbound\" does not exist"},
  };
  for (const auto& c : cases) {
    const Outcome o = CheckText(c.text);
    EXPECT_EQ(o.number, c.error) << c.label << ": " << o.line;
    // An empty `said` is found at position 0 of any line, so the sound cases rest on the error
    // number alone.
    EXPECT_NE(o.line.find(c.said), std::string::npos) << c.label << ": " << o.line;
  }
}

TEST_F(ConfigChecksTest, FoldersThatCannotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  // Mode 0555 leaves reading and searching, so stat and the folder test pass and the failure comes
  // from access() with W_OK.
  ASSERT_EQ(chmod("net", 0555), 0);
  const Outcome o = CheckText("x\r\n1\r\n234\r\n56\r\n0\r\n" + dir_.path() + "\r\nnet\r\nin\r\n");
  // Given back straight after the check, so the folder is writable again whatever the expectations
  // find.
  chmod("net", 0755);
  EXPECT_EQ(o.number, err::kPermissionDenied) << o.line;
  EXPECT_NE(o.line.find("MAIL.CFG line 7: the netmail folder \"net\" cannot be written"), std::string::npos) << o.line;
}

TEST(NodeListCheckTest, EveryEntryAWholeAddress) {
  // A blank line counts as a value. As the fourth line it completes the group and is refused as
  // the point; as the fifth it begins a second group, which is then incomplete.
  const struct {
    const char* text;
    int error;
    const char* said;
  } cases[] = {
      {"", 0, ""},
      {"1\r\n300\r\n12\r\n0\r\n 2 \r\n5\r\n7\r\n1\r\n", 0, ""},
      {"1\r\n300\r\n12\r\n0\r\nWest\r\n5\r\n7\r\n1\r\n", err::kTypeMismatch,
       "node.dat line 5: the zone \"West\" is not a whole number from 1 to 32767"},
      {"1\r\n300\r\n12\r\n\r\n", err::kTypeMismatch, "node.dat line 4: the point \"\""},
      {"1\r\n300\r\n99999\r\n0\r\n", err::kOverflow, "node.dat line 3: the node \"99999\""},
      {"1\r\n300\r\n12\r\n0\r\n1\r\n300\r\n", err::kInputPastEnd, "node.dat line 5 begins a group"},
      {"1\r\n300\r\n12\r\n0\r\n\r\n", err::kInputPastEnd, "line 5"},
  };
  for (const auto& c : cases) {
    // Parsing runs inside Check here, so an error raised by ParseNodeList would count as the
    // outcome too.
    const Outcome o = Check([&] { CheckNodeList(ParseNodeList(c.text)); });
    EXPECT_EQ(o.number, c.error) << c.text << o.line;
    EXPECT_NE(o.line.find(c.said), std::string::npos) << o.line;
  }
}

}  // namespace
