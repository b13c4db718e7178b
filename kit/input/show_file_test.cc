/*
 * Writes files into a scratch door directory, shows them with ShowFile or ShowPagedFile, and
 * compares what reaches a recording line. The display tests call TakeSent just before the show, so
 * that only its own output is compared. Keys are fed beforehand, since the show reads them while
 * it runs and nothing else could supply them. The remaining tests call the file checks and
 * MovesCursor directly.
 */
#include "kit/input/file_checks.h"
#include "kit/input/show_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "dropfiles/caller_record.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/state/kit_state.h"
#include "testsupport/call_test_setup.h"

namespace fs = std::filesystem;

namespace {

class DisplayFileTest : public ::testing::Test {
 protected:
  void SetUp() override { port_ = SetUpTestCall(); }
  void TearDown() override { TearDownTestCall(); }
  void Write(const std::string& name, const std::string& bytes) { dir_.Write(name, bytes); }
  static std::string Lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }
  RecordingPort* port_;
  // As a member it is built before SetUp and destroyed after TearDown, so the directory outlasts
  // the call.
  ScratchDoorDirectory dir_;
};

TEST_F(DisplayFileTest, ShowFileSendsEveryByteIncludingTheLast) {
  std::string bytes;
  // With the line end this makes 702 bytes: two full blocks of 256 and a short one of 190, which
  // must be sent before the loop stops on it.
  for (int i = 0; i < 700; ++i) bytes += static_cast<char>('A' + i % 26);
  bytes += "\r\n";
  Write("MAIN.ANS", bytes);
  port_->TakeSent();
  ShowFile("main.ans");  // names are case-blind
  EXPECT_EQ(port_->TakeSent(), bytes);
}

TEST_F(DisplayFileTest, ShowFileStopsAtTheCallersAbortKey) {
  Write("long.asc", std::string(2000, 'x'));
  struct Case { const char* key; bool stops; } cases[] = {
      {" ", true}, {"q", true}, {"X", true}, {"a", false}};
  // ShowFile reads one key per block. The "a" is taken and ignored, so all 2000 bytes follow:
  // seven full blocks and one of 208.
  for (const auto& c : cases) {
    port_->TakeSent();
    port_->Feed(c.key);
    ShowFile("long.asc");
    size_t sent = port_->TakeSent().size();
    // The key is read before the first block: an abort sends nothing.
    EXPECT_EQ(sent, c.stops ? 0u : 2000u) << c.key;
  }
}

TEST_F(DisplayFileTest, ShowFileStopsAtAnyLocalKey) {
  Write("long.asc", std::string(2000, 'x'));
  // A "z" from the caller would be ignored; on the local keyboard any key stops the file, and it
  // too is looked for before the first block is read.
  InjectLocalKey("z");
  port_->TakeSent();
  ShowFile("long.asc");
  EXPECT_EQ(port_->TakeSent().size(), 0u);
}

TEST_F(DisplayFileTest, MissingFileSaysSo) {
  port_->TakeSent();
  ShowFile("main.ans");
  std::string sent = port_->TakeSent();
  EXPECT_NE(sent.find("File not found!"), std::string::npos);
  EXPECT_NE(sent.find('\a'), std::string::npos);
  ShowPagedFile("nothing.asc");
  EXPECT_NE(port_->TakeSent().find("File not found!"), std::string::npos);
}

TEST_F(DisplayFileTest, PagedFilePausesAfterLines21And42) {
  Write("fifty.asc", Lines(50));
  port_->Feed("\r\r");  // ENTER at both pauses
  port_->TakeSent();
  ShowPagedFile("fifty.asc");
  std::string sent = port_->TakeSent();
  const std::string prompt = "to Continue or";
  size_t first = sent.find(prompt);
  ASSERT_NE(first, std::string::npos);
  size_t second = sent.find(prompt, first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(sent.find(prompt, second + 1), std::string::npos);
  // Line 21 comes before the first pause and line 22 after it.
  EXPECT_LT(sent.find("line 21"), first);
  EXPECT_GT(sent.find("line 22"), first);
  EXPECT_LT(sent.find("line 42"), second);
  EXPECT_GT(sent.find("line 43"), second);
  // Paged lines go out with a NUL before CR LF. The length 10 is needed because a plain literal
  // would end at that NUL.
  EXPECT_NE(sent.find(std::string("line 50\0\r\n", 10)), std::string::npos);
}

// The "e" waits on the line until the first pause reads it, so exactly the first page goes out.
TEST_F(DisplayFileTest, PagedFileStopsAtE) {
  Write("fifty.asc", Lines(50));
  port_->Feed("e");
  port_->TakeSent();
  ShowPagedFile("fifty.asc");
  std::string sent = port_->TakeSent();
  EXPECT_NE(sent.find("line 21"), std::string::npos);
  EXPECT_EQ(sent.find("line 22"), std::string::npos);
}

TEST_F(DisplayFileTest, CursorMovingFileIsSentAsStoredWithoutPauses) {
  // An ANSI editor's art: runs of blanks as cursor moves on every line.
  std::string art;
  // The move lengths run from 1 to 9 columns, so every line has a relative move and the whole file
  // goes out as one stream.
  for (int i = 1; i <= 30; ++i) art += "\x1b[" + std::to_string(i % 9 + 1) + "C*" + std::to_string(i) + "\r\n";
  struct Case {
    std::string text;
    int row;  // where the door's next output goes
  } cases[] = {
      {Lines(30) + "\x1b[2A" + "up\r\n" + Lines(20), 22},
      {art, 22},
      {"\x1b[5Cone\r\n\x1b[3Ctwo\r\nthree", 3},
  };
  // The row is the number of lines, held to at most 22. The first file has 51 line ends and the
  // second 30, so both give 22; the third has two line ends plus an unended "three", which counts
  // as a line and gives 3.
  for (const auto& c : cases) {
    Write("moves.ans", c.text);
    port_->TakeSent();
    ShowPagedFile("moves.ans");
    // After the move home, the file's bytes exactly: nothing joined, nothing
    // added.
    const std::string sent = port_->TakeSent();
    ASSERT_GE(sent.size(), c.text.size());
    EXPECT_EQ(sent.substr(sent.size() - c.text.size()), c.text);
    // What precedes the file may only be cursor positioning: a CR, LF or NUL here would mean that
    // line ends were added. The length 3 keeps the NUL in the searched set.
    EXPECT_EQ(sent.substr(0, sent.size() - c.text.size()).find_first_of(std::string("\r\n\0", 3)),
              std::string::npos);
    EXPECT_EQ(Output.CurrentRow, c.row);
  }
}

TEST_F(DisplayFileTest, AbsolutePositioningStillPages) {
  Write("placed.ans", "\x1b[10;1H" + Lines(30));
  // One ENTER is enough: 30 lines pass the 21-line page once, and the nine left do not fill
  // another.
  port_->Feed("\r");
  port_->TakeSent();
  ShowPagedFile("placed.ans");
  EXPECT_NE(port_->TakeSent().find("to Continue or"), std::string::npos);
}

// The final letter is upper-cased before it is compared, so "s" and "d" count like S and D, while
// H, J and m do not. A lone ESC, or a bracket without one, starts no sequence.
TEST(MovesCursor, RelativeMovesAndSave) {
  struct Case { const char* line; bool moves; } cases[] = {
      {"\x1b[A", true},   {"\x1b[2A", true}, {"ab\x1b[10C", true}, {"\x1b[s", true},
      {"\x1b[3d", true},  {"\x1b[10;1H", false}, {"\x1b[2J", false}, {"\x1b[1;33m", false},
      {"[A", false},      {"\x1b", false},
  };
  // Skips the first character, so that a leading ESC stays out of the failure message.
  for (const auto& c : cases) EXPECT_EQ(MovesCursor(c.line), c.moves) << c.line + 1;
}

// FileExists and FileMissing answer -1 for true and 0 for false, so each is the other's opposite,
// and an empty name counts as missing. DeleteFile gives 0 when it removed the file and 2 when
// there was none.
TEST_F(DisplayFileTest, FileTests) {
  Write("UFO.JNL", "x");
  EXPECT_EQ(FileExists("ufo.jnl"), -1);
  // Eight characters take in the trailing NUL: a name padded that way must still find the file.
  EXPECT_EQ(FileMissing(std::string("ufo.jnl\0", 8)), 0);
  EXPECT_EQ(FileExists("none.txt"), 0);
  EXPECT_EQ(FileMissing("none.txt"), -1);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(FileMissing(""), -1);
  EXPECT_EQ(DeleteFile(""), 2);
  EXPECT_EQ(DeleteFile("none.txt"), 2);
  EXPECT_EQ(DeleteFile("Ufo.Jnl"), 0);
  EXPECT_EQ(FileExists("UFO.JNL"), 0);
  // A directory is not a file that can be shown.
  fs::create_directory(fs::path(dir_.Path()) / "SUB");
  EXPECT_EQ(FileExists("sub"), 0);
}

}  // namespace

namespace {

// The local screen's text, row after row.
std::string LocalText() {
  std::string text;
  // Rows are joined without a separator, so a word that wraps at the right edge is still found.
  for (const Cell& cell : Screen().Cells()) text += static_cast<char>(cell.ch);
  return text;
}

}  // namespace

// Art from an art pack: the picture, Ctrl-Z, a COMNT block and the 128-byte
// SAUCE record. Nothing after the Ctrl-Z reaches either screen, whichever
// way the file is shown and wherever the mark falls in a block.
TEST_F(DisplayFileTest, ADisplayFileEndsAtItsFirstCtrlZ) {
  std::string sauce = "SAUCE00My Art";
  sauce.resize(128, ' ');
  // The mark is a literal of its own because the C of COMNT is a hex digit and would be read as
  // part of the \x escape.
  const std::string trailer = std::string("\x1a") + "COMNTdrawn for the door" + sauce;
  struct Case {
    const char* name;
    std::string art;
    bool paged;
    std::string sent;  // how what the caller gets ends
  } cases[] = {
      {"blocks.ans", std::string(255, 'a') + "\r\n", false, std::string(255, 'a') + "\r\n"},
      {"moves.ans", "\x1b[2Aup\r\ndone\r\n", true, "\x1b[2Aup\r\ndone\r\n"},
      {"lines.asc", "one\r\ntwo", true, std::string("one\0\r\ntwo\0\r\n", 12)},
      {"first.asc", "", true, ""},
  };
  // In blocks.ans the mark is byte 258, so the second block is cut to its single LF. In lines.asc
  // "two" has no line end but is sent with one, as the last line. In first.asc the mark opens the
  // file, so no line is sent at all.
  for (const auto& c : cases) {
    Write(c.name, c.art + trailer);
    // Clears what the case before left, so that the local checks see this file alone.
    Screen().ClearAll(0x07);
    port_->TakeSent();
    if (c.paged) ShowPagedFile(c.name);
    else ShowFile(c.name);
    const std::string sent = port_->TakeSent();
    // (A paged file starts with the cursor put home.)
    ASSERT_GE(sent.size(), c.sent.size()) << c.name;
    EXPECT_EQ(sent.substr(sent.size() - c.sent.size()), c.sent) << c.name;
    EXPECT_EQ(sent.find("SAUCE"), std::string::npos) << c.name;
    EXPECT_EQ(sent.find("COMNT"), std::string::npos) << c.name;
    EXPECT_EQ(sent.find('\x1a'), std::string::npos) << c.name;
    EXPECT_EQ(LocalText().find("SAUCE"), std::string::npos) << c.name;
    EXPECT_EQ(LocalText().find("COMNT"), std::string::npos) << c.name;
  }
}
