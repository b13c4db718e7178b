// Today's BBS calls with real programs of the field: a telnet client in a
// tmux window calls a loopback BBS, which starts the door either on the
// caller's socket (DOOR32.SYS type 2) or through the system's telnet server
// as a stdio door (DOOR32.SYS type 0). The window's screen is read back with
// capture-pane; luit stands in for a caller's terminal that shows CP437.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call_harness.h"
#include "support/loopback_bbs.h"

namespace {

const char kFrame[] = "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x90";  // the menu's ╔══
const char kBlocks[] = "\xe2\x96\x84\xe2\x96\x84\xe2\x96\x88\xe2\x96\x88";  // the saucer's ▄▄██
const char kGarbage[] = "\xce\x93";  // Γ: what E2 shows as a PC character

class BbsClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxWindow::Available()) GTEST_SKIP() << "tmux or a telnet client is not installed";
    setenv("LANG", "C.UTF-8", 1);
    dir_.CopySample();
    dir_.Write("DOOR.CFG", "DOOR32.SYS\r\nLoopback BBS\r\nSam\r\nSysop\r\n");
  }

  std::vector<std::string> Telnet(int port, bool cp437_terminal) const {
    std::vector<std::string> argv;
    if (cp437_terminal) argv = {"luit", "-encoding", "CP437", "--"};
    argv.insert(argv.end(), {"telnet", "127.0.0.1", std::to_string(port)});
    return argv;
  }

  // From the title screen to the main menu.
  static bool ToTheMenu(const TmuxWindow& w) {
    if (!w.WaitFor("Press (ENTER) to Continue", 15000)) return false;
    w.Key("Enter");
    return w.WaitFor("Your Selection", 10000);
  }

  std::vector<std::string> Door32Lines() const {
    std::vector<std::string> lines;
    std::string text = ReadFile("DOOR32.SYS");
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  std::string ReadFile(const std::string& name) const {
    std::string text;
    FILE* f = fopen((dir_.Path() + "/" + name).c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    fclose(f);
    return text;
  }

  ScratchDirectory dir_;
};

TEST_F(BbsClientsTest, SocketDoorOnAUtf8Terminal) {
  LoopbackBbs bbs({BbsKind::kDoor32Socket, dir_.Path()});
  ASSERT_TRUE(bbs.Started());
  TmuxWindow window(Telnet(bbs.Port(), false));
  ASSERT_TRUE(window.Started());
  ASSERT_TRUE(ToTheMenu(window)) << window.Screen();
  const std::string menu = window.Screen();
  EXPECT_NE(menu.find(kFrame), std::string::npos) << menu;
  EXPECT_NE(menu.find(kBlocks), std::string::npos) << menu;
  EXPECT_EQ(menu.find(kGarbage), std::string::npos) << menu;
  // Centred by glyphs, not bytes: the frame's corners are in columns 1 and 79.
  size_t top = menu.find(kFrame);
  std::string line = menu.substr(top, menu.find('\n', top) - top);
  EXPECT_EQ(line.size(), 79u * 3) << "79 three-byte glyphs: " << line;

  window.Type("q");
  ASSERT_TRUE(bbs.WaitExit()) << window.Screen();
  EXPECT_EQ(bbs.ExitCode(), 0) << ReadFile("door.err");
  const std::vector<std::string> back = Door32Lines();
  ASSERT_EQ(back.size(), 11u);
  EXPECT_EQ(back[0], "2");
  EXPECT_EQ(back[3], "Loopback BBS 1.0");
  EXPECT_EQ(back[5], "Jane Doe");
  EXPECT_EQ(back[6], "Starwatcher");
  EXPECT_LE(std::stoi(back[8]), 45) << "the minutes left go back";
  EXPECT_GE(std::stoi(back[8]), 43);
}

// A BBS that starts the door with the connection as standard input and
// output: the door finds the socket and filters it as telnet.
TEST_F(BbsClientsTest, ASocketOnStandardInputAndOutput) {
  LoopbackBbs bbs({BbsKind::kStdinSocket, dir_.Path()});
  ASSERT_TRUE(bbs.Started());
  TmuxWindow window(Telnet(bbs.Port(), false));
  ASSERT_TRUE(window.Started());
  ASSERT_TRUE(ToTheMenu(window)) << window.Screen();
  EXPECT_NE(window.Screen().find(kFrame), std::string::npos) << window.Screen();
  window.Resize(90, 30);  // a window-size report is no key at the menu
  window.Type("q");
  ASSERT_TRUE(bbs.WaitExit()) << window.Screen();
  EXPECT_EQ(bbs.ExitCode(), 0) << ReadFile("door.err");
  EXPECT_EQ(Door32Lines().at(1), "-1");
}

TEST_F(BbsClientsTest, ACp437TerminalGetsThePcBytes) {
  if (!ProgramInstalled("luit")) GTEST_SKIP() << "luit is not installed";
  LoopbackBbs bbs({BbsKind::kDoor32Socket, dir_.Path()});
  ASSERT_TRUE(bbs.Started());
  TmuxWindow window(Telnet(bbs.Port(), true));
  ASSERT_TRUE(window.Started());
  ASSERT_TRUE(ToTheMenu(window)) << window.Screen();
  // luit shows each byte as its PC glyph, so the frame is whole only when the
  // door sent CP437; where luit lacks the PC set it shows the same bytes in
  // Latin-1 (C9 CD as "ÉÍ"). UTF-8 would have shown as "Γ" or "â".
  const std::string menu = window.Screen();
  const bool pc_glyphs = menu.find(kFrame) != std::string::npos;
  const bool latin1 = menu.find("\xc3\x89\xc3\x8d\xc3\x8d") != std::string::npos;
  EXPECT_TRUE(pc_glyphs || latin1) << menu;
  EXPECT_EQ(menu.find(kGarbage), std::string::npos) << menu;
  EXPECT_EQ(menu.find("\xc3\xa2"), std::string::npos) << menu;
  window.Type("q");
  ASSERT_TRUE(bbs.WaitExit()) << window.Screen();
}

// Window-size reports and telnet commands typed in the middle of an answer
// never reach it.
TEST_F(BbsClientsTest, NegotiationDuringAPromptLeavesTheAnswerAlone) {
  LoopbackBbs bbs({BbsKind::kDoor32Socket, dir_.Path()});
  ASSERT_TRUE(bbs.Started());
  TmuxWindow window(Telnet(bbs.Port(), false));
  ASSERT_TRUE(window.Started());
  ASSERT_TRUE(ToTheMenu(window)) << window.Screen();
  window.Type("e");
  ASSERT_TRUE(window.WaitFor("Please Enter Your Global Search Word Below:")) << window.Screen();
  window.Type("sau");
  ASSERT_TRUE(window.WaitFor("sau"));
  window.Resize(100, 30);  // the client reports the new size (NAWS)
  for (const char* command : {"send nop", "send ayt", "send ga", "toggle binary", "toggle binary"}) {
    window.Key("C-]");
    ASSERT_TRUE(window.WaitFor("telnet>")) << window.Screen();
    window.Type(command);
    window.Key("Enter");
    usleep(200000);
  }
  window.Resize(80, 25);
  window.Type("cer");
  window.Key("Enter");
  ASSERT_TRUE(window.WaitFor("SAUCER Was Found")) << window.Screen();
  window.Key("Enter");
  ASSERT_TRUE(window.WaitFor("Your Selection")) << window.Screen();
  window.Type("q");
  ASSERT_TRUE(bbs.WaitExit()) << window.Screen();
  EXPECT_EQ(bbs.ExitCode(), 0);
}

// A stdio door behind the system's telnet server, in the forms today's
// BBSes write for it.
TEST_F(BbsClientsTest, StdioDoorBehindATelnetServer) {
  if (!LoopbackBbs::TelnetdAvailable()) GTEST_SKIP() << "telnetd is not installed";
  for (std::string handle : {"-1", "0"}) {
    const std::string form = "0\r\n" + handle + "\r\n";
    dir_.Write("DOOR32.SYS", form +
                                 "38400\r\nTelnet BBS\r\n3\r\nJohn Smith\r\nJS\r\n20\r\n30\r\n1\r\n4\r\n");
    LoopbackBbs bbs({BbsKind::kTelnetd, dir_.Path()});
    ASSERT_TRUE(bbs.Started());
    TmuxWindow window(Telnet(bbs.Port(), false));
    ASSERT_TRUE(window.Started());
    ASSERT_TRUE(ToTheMenu(window)) << form << window.Screen() << ReadFile("door.err");
    const std::string menu = window.Screen();
    EXPECT_NE(menu.find(kFrame), std::string::npos) << menu;
    EXPECT_NE(menu.find("Node Number :  4"), std::string::npos) << menu;
    window.Type("q");
    ASSERT_TRUE(bbs.WaitExit()) << window.Screen();
    const std::vector<std::string> back = Door32Lines();
    ASSERT_EQ(back.size(), 11u);
    EXPECT_EQ(back[1], handle);
    EXPECT_LE(std::stoi(back[8]), 30);
  }
}

// inetd's way without telnetd: the connection is the launch script's
// standard input and output and the word TELNET makes the door the telnet
// server. The client goes to character mode without local echo (a hot key
// acts without ENTER, keys typed at an unseen prompt stay unseen) and gets
// the ANSI menu.
TEST_F(BbsClientsTest, TheDoorAsItsOwnTelnetServer) {
  BbsOptions options{BbsKind::kInetd, dir_.Path()};
  options.args = {"TELNET"};
  LoopbackBbs bbs(options);
  ASSERT_TRUE(bbs.Started());
  TmuxWindow window(Telnet(bbs.Port(), false));
  ASSERT_TRUE(window.Started());
  ASSERT_TRUE(window.WaitFor("Press (ENTER) to Continue", 15000)) << window.Screen();
  window.Type("zqv");  // PressEnter echoes nothing: neither may the client
  usleep(500 * 1000);
  EXPECT_EQ(window.Screen().find("zqv"), std::string::npos) << window.Screen();
  window.Key("Enter");
  ASSERT_TRUE(window.WaitFor("Your Selection", 10000)) << window.Screen();
  const std::string menu = window.Screen();
  EXPECT_NE(menu.find(kFrame), std::string::npos) << "the ANSI menu in UTF-8\n" << menu;
  EXPECT_EQ(menu.find(kGarbage), std::string::npos) << menu;
  window.Type("e");  // no ENTER: character mode
  ASSERT_TRUE(window.WaitFor("Please Enter Your Global Search Word Below:", 5000))
      << window.Screen();
  window.Type("sau");
  ASSERT_TRUE(window.WaitFor("sau")) << window.Screen();
  EXPECT_EQ(window.Screen().find("ssaauu"), std::string::npos) << "echoed once, by the door";
  window.Type("cer");
  window.Key("Enter");
  ASSERT_TRUE(window.WaitFor("SAUCER Was Found")) << window.Screen();
  window.Key("Enter");
  ASSERT_TRUE(window.WaitFor("Your Selection")) << window.Screen();
  window.Type("q");
  ASSERT_TRUE(bbs.WaitExit()) << window.Screen();
  EXPECT_EQ(bbs.ExitCode(), 0) << ReadFile("door.err");
}

// A UTF-8 caller types accented letters: they are stored as their base
// letters (upper-cased like every answer) in UFO.DAT and UFO.TMP, and what
// has no base letter is dropped.
TEST_F(BbsClientsTest, AUtf8CallersLettersAreFoldedInTheRecords) {
  LoopbackBbs bbs({BbsKind::kDoor32Socket, dir_.Path()});
  ASSERT_TRUE(bbs.Started());
  TmuxWindow window(Telnet(bbs.Port(), false));
  ASSERT_TRUE(window.Started());
  ASSERT_TRUE(ToTheMenu(window)) << window.Screen();
  const std::string before = ReadFile("UFO.DAT");
  window.Type("a");
  const std::pair<const char*, const char*> answers[] = {
      {"Enter Shape of UFO", "Disque \xc3\xa9toil\xc3\xa9"},  // Disque étoilé
      {"Date UFO Sighted", "1/5/93"},
      {"Enter City or County of Sighting", "Caf\xc3\xa9 Se\xc3\xb1or"},  // Café Señor
      {"State or Area of Sighting", "M\xc3\xbcnchen"},                   // München
      {"Enter Time of Sighting", "9pm\xe2\x82\xac"},                     // a euro sign: dropped
      {"Enter Hynek Classification", "ce1"},
      {"Number of Witnesses",
       "Stra\xc3\x9f"
       "e"},                       // Straße
      {"Sound", "\xc3\x86olian"},  // Æolian
      {"Duration of Sighting", "5 min"},
      {"Comments:",
       "\xc3\x9c\xc3\xa7 \xc5\x81\xc3\xb3"
       "d\xc5\xba"},  // Üç Łódź
  };
  for (const auto& [prompt, keys] : answers) {
    ASSERT_TRUE(window.WaitFor(prompt, 10000)) << prompt << "\n" << window.Screen();
    window.Type(keys);
    window.Key("Enter");
    usleep(200 * 1000);
  }
  ASSERT_TRUE(window.WaitFor("ave or", 10000)) << window.Screen();
  window.Type("s");
  window.Key("Enter");
  ASSERT_TRUE(window.WaitFor("Your Selection", 15000)) << window.Screen();
  window.Type("q");
  ASSERT_TRUE(bbs.WaitExit()) << window.Screen();

  const std::string dat = ReadFile("UFO.DAT"), tmp = ReadFile("UFO.TMP");
  ASSERT_EQ(dat.size(), before.size() + 207);
  ASSERT_GE(tmp.size(), 207u);
  const std::string record = dat.substr(before.size());
  EXPECT_EQ(tmp.substr(tmp.size() - 207), record);
  auto field = [&](size_t at, size_t width) {
    std::string text = record.substr(at, width);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(field(0, 25), "DISQUE ETOILE");
  EXPECT_EQ(field(35, 25), "CAFE SENOR");
  EXPECT_EQ(field(60, 10), "MUNCHEN");
  EXPECT_EQ(field(70, 10), "9PM");
  EXPECT_EQ(field(85, 15), "STRASSE");
  EXPECT_EQ(field(100, 15), "AEOLIAN");
  EXPECT_EQ(field(130, 77), "UC LODZ");
}

}  // namespace
