// The zarkpost guide's examples, pasted as they stand (only their folders
// moved into a scratch directory), work: MAIL.CFG and node.dat for zarkpost,
// crashmail.prefs exporting its messages, binkd.cfg read by binkd.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/run_program.h"
#include "testsupport/scratch_dir.h"
#include "records/record_file.h"
#include "support/exchanger_network.h"

namespace fs = std::filesystem;

namespace {

// The first indented block after the guide's line that begins with `marker`.
std::string ReadmeBlock(const std::string& marker) {
  // A guide that can't be opened is no error here: the loop reads nothing and the result is "",
  // the same as when no line begins with the marker. SetUp asserts against "" for that reason.
  std::ifstream readme(std::string(ZARK_SOURCE_DIR) + "/docs/zarkpost.md");
  std::string line, block;
  bool after = false;
  while (std::getline(readme, line)) {
    if (!after) {
      // The marker's own line only switches the search on; none of its text goes into the block.
      after = line.rfind(marker, 0) == 0;
    } else if (line.rfind("    ", 0) == 0) {
      // Four spaces go and deeper indentation stays. A wholly empty line inside the block matches
      // no branch and is dropped, so "    a", "", "    b" gives two lines, a and b.
      block += line.substr(4) + "\n";
    } else if (!block.empty() && !line.empty()) {
      // Prose between the marker and the block is skipped because the block is still empty; once
      // it has text, the first unindented line with text ends it.
      break;
    }
  }
  while (block.size() >= 2 && block.substr(block.size() - 2) == "\n\n") block.pop_back();
  return block;
}

// The targets are directories that SetUp creates: with root /tmp/x, /var/spool/fido/netmail
// becomes /tmp/x/spool/netmail. A path under none of the four folders stays as it is.
std::string Moved(std::string text, const std::string& root) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"/home/bbs/door", "/door"},
                                 {"/var/spool/fido", "/spool"},
                                 {"/var/log/fido", "/log"},
                                 {"/var/lib/fido", "/lib"}})
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at))
      text.replace(at, from.size(), root + to);
  return text;
}

// The program's full path, or "" when it is not installed.
std::string Installed(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Both output streams are appended to one log, so a failure message can show what the earlier
// programs printed too. Input is /dev/null, so a program that asks something gets end of file
// instead of waiting. Any end but a normal exit gives -1, which can't pass for success.
int RunQuietly(const std::vector<std::string>& argv, const std::string& log) {
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  RunOptions options;
  options.stdin_fd = in;
  options.stdout_fd = out;
  options.stderr_fd = out;
  const RunResult r = RunProgram(argv, options);
  close(out);
  close(in);
  return r.outcome == RunOutcome::kExited ? r.exit_code : -1;
}

class ZarkpostReadmeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"door", "spool/netmail", "spool/inbound", "spool/inbound-nonsecure", "spool/outbound",
                          "spool/tmp", "spool/bad", "log", "lib"})
      fs::create_directories(root_.File(d));
    // Kept as the guide has it, since a test checks the original folder names; only the copy
    // written to disk is moved.
    mail_cfg_ = ReadmeBlock("**MAIL.CFG**");
    node_dat_ = ReadmeBlock("**node.dat**");
    ASSERT_NE(mail_cfg_, "") << "no MAIL.CFG block in docs/zarkpost.md";
    ASSERT_NE(node_dat_, "") << "no node.dat block in docs/zarkpost.md";
    WriteWholeFile(root_.File("door/MAIL.CFG"), Moved(mail_cfg_, root_.path()));
    WriteWholeFile(root_.File("door/node.dat"), node_dat_);
    SaveNewSighting(TaggedSighting("README"), root_.File("door"));
  }
  ScratchDir root_;
  std::string mail_cfg_, node_dat_;
};

TEST_F(ZarkpostReadmeTest, MailConfigAndNodeListRunAsPasted) {
  // Moved replaces just the folders it knows. If the guide named others, zarkpost would run on
  // paths outside the scratch directory, so this is checked before it starts.
  ASSERT_NE(mail_cfg_.find("/home/bbs/door\n/var/spool/fido/netmail\n/var/spool/fido/inbound\n"), std::string::npos)
      << mail_cfg_;
  const ZarkpostOutput r = RunZarkpost(root_.File("door"));
  ASSERT_EQ(r.status, 0) << r.err << "\n" << mail_cfg_;
  const StoredMessage m = ReadStoredMessage(root_.File("spool/netmail/2.msg"));
  // The sender comes from MAIL.CFG, the destination below from node.dat. M is no hex digit, so the
  // \x01 escape ends before it and the literal needs no split.
  EXPECT_NE(m.text.find("\x01MSGID: 2:250/17\r\n"), std::string::npos) << m.text;
  EXPECT_EQ(m.destNet, 250);
  EXPECT_EQ(m.destNode, 30);
}

TEST_F(ZarkpostReadmeTest, TosserAndMailerConfigurationsAreAccepted) {
  const std::string crashmail = Installed("crashmail"), binkd = Installed("binkd");
  // Both programs are needed, so one missing skips the whole test instead of failing it.
  if (crashmail.empty() || binkd.empty())
    GTEST_SKIP() << "crashmail and binkd are not installed (scripts/deps.sh installs them)";
  const std::string prefs = ReadmeBlock("A `crashmail.prefs` for"), binkd_cfg = ReadmeBlock("`ROUTE` line per node");
  ASSERT_NE(prefs.find("NETMAIL \"NETMAIL\""), std::string::npos) << prefs;
  ASSERT_NE(binkd_cfg.find("inbound /var/spool/fido/inbound\n"), std::string::npos) << binkd_cfg;
  WriteWholeFile(root_.File("crashmail.prefs"), Moved(prefs, root_.path()));
  WriteWholeFile(root_.File("binkd.cfg"), Moved(binkd_cfg, root_.path()));
  const std::string log = root_.File("programs.log");

  ASSERT_EQ(RunZarkpost(root_.File("door")).status, 0);
  // The scan works on the message that the zarkpost run just before it left in the netmail folder,
  // so the two can't change places.
  ASSERT_EQ(RunQuietly({crashmail, "SETTINGS", root_.File("crashmail.prefs"), "SCAN"}, log), 0) << ReadWholeFile(log);
  // Exported: the message is gone and a flow file for 2:250/30 attaches the archive.
  EXPECT_FALSE(fs::exists(root_.File("spool/netmail/2.msg"))) << ReadWholeFile(log);
  // Flow files are named after the destination in hex, four digits each for net and node: 250 is
  // 00fa and 30 is 001e. The search is recursive, so it doesn't matter how deep in the outbound
  // folder they lie.
  std::string flows;
  for (const auto& e : fs::recursive_directory_iterator(root_.File("spool/outbound")))
    if (e.path().filename().string().rfind("00fa001e.", 0) == 0 && e.path().extension() != ".pkt" &&
        e.path().extension().string().find("lo") != std::string::npos)
      flows += ReadWholeFile(e.path().string());
  // Starting at the first slash skips any flow character before the path, and the 4 takes in
  // ".UFO" itself: in "^/s/1.UFO" at is 1 and end is 5, so 8 characters are cut out, "/s/1.UFO".
  const auto at = flows.find('/'), end = flows.find(".UFO");
  ASSERT_TRUE(at != std::string::npos && end != std::string::npos) << "flow files: " << flows;
  EXPECT_TRUE(fs::exists(flows.substr(at, end + 4 - at))) << flows;
  // binkd reads its file without a complaint.
  EXPECT_EQ(RunQuietly({binkd, "-d", root_.File("binkd.cfg")}, log), 0) << ReadWholeFile(log);
}

}  // namespace
