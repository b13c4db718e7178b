// The exchanger program as the sysop runs it: its screen, its error lines,
// and what it does with archives that other systems sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/zip_archive.h"
#include "records/record_file.h"
#include "support/exchanger_network.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Fits the plain screen only: on a terminal colour codes surround the title, so that test spells
// out its own text.
const std::string kTitle = "Zarkpost v1.00 | NetWork Manager for Zarkane 5.0 UFO Database Door\n";

// One system, 1:234/56, with one peer, 1:300/12. The peer is just a filled-in TestNode without a
// MakeTestNode call: no test runs it or carries mail to it, the node list only needs its address.
class ZarkpostRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    self_ = MakeTestNode(dir_.File("door"), 1, 234, 56);
    peer_ = TestNode{dir_.File("peer"), 1, 300, 12, 0};
    WriteNodeList(self_, {&peer_});
  }
  std::string File(const std::string& name) const { return self_.dir + "/" + name; }
  void SaveSightings(const std::vector<std::string>& tags) {
    for (const auto& t : tags) AppendRecord(File("ufo.tmp"), TaggedSighting(t));
  }
  ScratchDir dir_;
  TestNode self_;
  TestNode peer_;
};

TEST_F(ZarkpostRunTest, PlainScreenWhenNotATerminal) {
  SaveSightings({"SAUCER"});
  const ZarkpostOutput r = RunZarkpost(self_.dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  // The 1 is the empty line after the title and 43 the length of the "Opening" line with its
  // newline, so the screen must begin with exactly this.
  EXPECT_EQ(r.out.substr(0, kTitle.size() + 1 + 43), kTitle + "\nOpening Mail.CFG File for information.....\n");
  // The expected text stops after "Sending " and is taken up again at the address below; what the
  // program prints between them is left open.
  EXPECT_NE(r.out.find("Searching " + self_.dir + " for ufo.tmp...\nUFO.TMP\nWriting NetMsg # 2\nSending "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" 1:300/12.0\nExamining NetMail"), std::string::npos) << r.out;
  // 25 is the length of this last line with its newline, so nothing may follow it.
  EXPECT_EQ(r.out.substr(r.out.size() - 25), "DONE! No Errors Detected\n");
  EXPECT_TRUE(fs::exists(self_.Netmail() + "/2.msg"));
}

// Uses a pseudo-terminal and its own fork, as the colours appear only when the output is a
// terminal.
TEST_F(ZarkpostRunTest, ColoursOnATerminalAndTheTerminalRestored) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  pid_t pid = fork();
  // The child leaves the test's session and gets the terminal as output and error. It must end
  // through _exit, or it would run the test program's own exit handlers; 126 and 127 tell a failed
  // chdir from a failed exec.
  if (pid == 0) {
    close(master);
    setsid();
    dup2(slave, 1);
    dup2(slave, 2);
    if (chdir(self_.dir.c_str()) != 0) _exit(126);
    execl(ZARKPOST_PATH, ZARKPOST_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held this end open, the terminal would never count as closed and the read
  // loop below would hang.
  close(slave);
  std::string screen;
  char buf[4096];
  for (;;) {
    // Reading goes on until the child is gone, and only then is it waited for: a child blocked on
    // a full terminal buffer would never exit. On Linux the end shows up as an error, not as 0
    // bytes, so both stop the loop.
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    screen.append(buf, static_cast<std::size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
  // The tty turns "\n" into "\r\n".
  EXPECT_NE(screen.find("\x1b[2J\x1b[H\x1b[0;1;30;47mZarkpost v1.00"), std::string::npos) << screen;
  // The title's colours are reset before the line break, so its background doesn't run on into the
  // next line.
  EXPECT_NE(screen.find("\x1b[0;37;40m\r\n\x1b[0;1;36;40mOpening Mail.CFG"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\x1b[0;36;40mExamining NetMail"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\x1b[0;1;5;31;43mDONE! No Errors Detected\r\n\x1b[0;37;40m"), std::string::npos)
      << screen;
  // Escape, bracket, 0 and m are four characters: the very last output is a full reset.
  EXPECT_EQ(screen.substr(screen.size() - 4), "\x1b[0m");
}

TEST_F(ZarkpostRunTest, ConfigurationErrorsEndWithOneLine) {
  // An empty mail_cfg keeps the good MAIL.CFG from SetUp, so that only node.dat is at fault. A
  // node takes four lines, and the third case breaks off after two lines of its second node; 99999
  // is more than 16 bits can hold (65535).
  const struct {
    const char* label;
    const char* mail_cfg;  // null: no MAIL.CFG at all
    const char* node_dat;
    const char* error_text;
    bool opening_line;
  } cases[] = {
      {"no MAIL.CFG", nullptr, "1\r\n300\r\n12\r\n0\r\n", "File not found", false},
      {"short MAIL.CFG", "x\r\n1\r\n234\r\n56\r\n", "1\r\n300\r\n12\r\n0\r\n", "Input past end of file", true},
      {"node.dat inside a group", "", "1\r\n300\r\n12\r\n0\r\n1\r\n300\r\n", "Input past end of file", true},
      {"address too large", "", "1\r\n300\r\n99999\r\n0\r\n", "Overflow", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Saved before the case removes or replaces it and written back at the end, so each case
    // starts from a working configuration.
    const std::string cfg = ReadWholeFile(File("MAIL.CFG"));
    if (c.mail_cfg == nullptr) fs::remove(File("MAIL.CFG"));
    else if (*c.mail_cfg != '\0') WriteWholeFile(File("MAIL.CFG"), c.mail_cfg);
    WriteWholeFile(File("node.dat"), c.node_dat);
    SaveSightings({"CIGAR"});
    const ZarkpostOutput r = RunZarkpost(self_.dir);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err.find(c.error_text), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out.find("DONE!"), std::string::npos);
    // Without MAIL.CFG the run stops before it announces the opening, so the title is the whole
    // screen; the other cases get further.
    if (!c.opening_line) EXPECT_EQ(r.out, kTitle);
    else EXPECT_NE(r.out.find("Opening Mail.CFG"), std::string::npos);
    WriteWholeFile(File("MAIL.CFG"), cfg);
    // A sighting left by the failed run would otherwise add to the next case's one.
    fs::remove(File("UFO.TMP"));
  }
}

TEST_F(ZarkpostRunTest, MissingNetmailFolderIsPathNotFound) {
  fs::remove_all(self_.Netmail());
  // With a sighting waiting there is a message to write, which needs the missing folder.
  SaveSightings({"CIGAR"});
  const ZarkpostOutput r = RunZarkpost(self_.dir);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err.find("Path not found"), 0u) << r.err;
}

// An archive with any member names, as a hostile sender could build it.
void RawArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, content] : members) {
    // libzip reads the data only at zip_close, so it gets a heap copy that it frees itself (the
    // final 1 below). The extra byte keeps an empty member from asking for zero bytes, where
    // malloc may return null.
    void* copy = malloc(content.size() + 1);
    memcpy(copy, content.data(), content.size());
    zip_source_t* src = zip_source_buffer(za, copy, content.size(), 1);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW), 0) << name;
  }
  // The file is written here, so errors in writing show up only in this result.
  ASSERT_EQ(zip_close(za), 0);
}

// Every path below `root`, relative to it.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> paths;
  // Directories are listed as well as files, so a stray empty folder is noticed too.
  for (const auto& e : fs::recursive_directory_iterator(root)) paths.insert(fs::relative(e.path(), root).string());
  return paths;
}

TEST_F(ZarkpostRunTest, HostileAndBrokenArchivesAreMovedAside) {
  const std::string seen = "1\r\n300\r\n12\r\n0\r\n";
  const std::string record(207, 'R');
  // Each case spoils one thing. SUB/UFO.TMP also leaves UFO.TMP missing, yet "Bad file name" is
  // expected, so names are judged first. The sizes lie just over the limits: 64 MB plus one byte,
  // and 15 + 4096 = 4111 bytes against 4096. Runs of spaces pack very small, so it is the unpacked
  // size that counts.
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> members;  // empty: not a zip at all
    const char* error_text;
  } cases[] = {
      {"member ../x", {{"SEENBY.DAT", seen}, {"UFO.TMP", record}, {"../x", "escaped"}}, "Bad file name"},
      {"member with a directory", {{"SEENBY.DAT", seen}, {"SUB/UFO.TMP", record}}, "Bad file name"},
      {"absolute member", {{"SEENBY.DAT", seen}, {"UFO.TMP", record}, {"/tmp/zark-escape", "x"}}, "Bad file name"},
      {"oversized UFO.TMP", {{"SEENBY.DAT", seen}, {"UFO.TMP", std::string((64u << 20) + 1, ' ')}}, "Overflow"},
      {"oversized SEENBY.DAT", {{"SEENBY.DAT", seen + std::string(4096, ' ')}, {"UFO.TMP", record}}, "Overflow"},
      {"corrupt zip", {}, "Device I/O Error"},
      {"no SEENBY.DAT", {{"UFO.TMP", record}}, "File not found"},
      {"no UFO.TMP", {{"SEENBY.DAT", seen}}, "File not found"},
  };
  AppendRecord(File("UFO.DAT"), TaggedSighting("LOCAL"));
  const std::string database = ReadWholeFile(File("UFO.DAT"));
  // Numbers the archives, which need distinct names as earlier ones stay in inbound/bad, and also
  // counts the runs, for the log check.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "0000000" + std::to_string(++n) + ".UFO";
    const std::string archive = self_.Inbound() + "/" + name;
    if (c.members.empty()) {
      RawArchive(dir_.File("good.zip"), {{"SEENBY.DAT", seen}, {"UFO.TMP", std::string(2070, 'R')}});
      std::string bytes = ReadWholeFile(dir_.File("good.zip"));
      fs::remove(dir_.File("good.zip"));
      // A zip's directory is at its end, so the first half of a good archive has lost it.
      WriteWholeFile(archive, bytes.substr(0, bytes.size() / 2));
    } else {
      RawArchive(archive, c.members);
    }
    const std::string content = ReadWholeFile(archive);
    // Taken once the archive is in place and before the run. It covers the whole scratch
    // directory, so a member that climbed out of the work folder or the door would show.
    std::set<std::string> before = Tree(dir_.path());
    const ZarkpostOutput r = RunZarkpost(self_.dir);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err.find(c.error_text), 0u) << r.err;
    EXPECT_NE(r.err.find("inbound/bad/" + name), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("DONE!"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(self_.Inbound() + "/bad/" + name), content);
    EXPECT_EQ(ReadWholeFile(File("UFO.DAT")), database);
    EXPECT_FALSE(fs::exists("/tmp/zark-escape"));
    // Nothing else appeared anywhere: the archive only moved.
    before.erase("door/inbound/" + name);
    before.insert("door/inbound/bad");
    before.insert("door/inbound/bad/" + name);
    // The work folder and the lock files are added to both sets, so this comparison doesn't depend
    // on them. ZARK.LOG is added only here and therefore has to exist after the run.
    before.insert("door/ZARKPOST.WRK");
    before.insert("door/UFO.LCK");
    before.insert("door/ZARK.LOG");
    before.insert("door/ZARKPOST.LCK");
    std::set<std::string> after = Tree(dir_.path());
    after.insert("door/ZARKPOST.WRK");
    after.insert("door/UFO.LCK");
    after.insert("door/ZARKPOST.LCK");
    // Each failed run added its line to the log.
    const std::string log = ReadWholeFile(File("ZARK.LOG"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), n) << log;
    EXPECT_EQ(after, before);
    // Whatever was unpacked before the error has to be cleared away, and nothing may have been
    // passed on to the peer.
    EXPECT_TRUE(fs::is_empty(File("ZARKPOST.WRK")));
    EXPECT_TRUE(fs::is_empty(self_.Netmail()));
  }
}

}  // namespace
