// What the sysop meets before zarkpost exchanges anything: a configuration
// fault stops the run with ufo.tmp untouched, an error line and a line in
// ZARK.LOG; the command line answers --help and --version and refuses the
// rest; names other systems chose reach the screen escaped.
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

#include "testsupport/scratch_dir.h"
#include "platform/zip_archive.h"
#include "records/record_file.h"
#include "support/exchanger_network.h"
#include "support/piped_run.h"

namespace fs = std::filesystem;

namespace {

// Runs the zarkpost program against a scratch door node with one peer and one unsent sighting, and
// checks what reaches the screen, ZARK.LOG and the node's folder. SetUp builds the node and keeps
// the bytes of ufo.tmp, so a test can show that a refused run left them alone. The tests then
// damage a configuration file, pass a command line or plant an archive, start the program, and
// compare its exit status, output and log. Runs within a test share the same folder, so the log
// grows until a test removes it.
class ZarkpostConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    self_ = MakeTestNode(dir_.File("door"), 1, 234, 56);
    peer_ = TestNode{dir_.File("peer"), 1, 300, 12, 0};
    WriteNodeList(self_, {&peer_});
    AppendRecord(File("ufo.tmp"), TaggedSighting("UNSENT"));
    ufo_tmp_ = ReadWholeFile(File("ufo.tmp"));
  }
  std::string File(const std::string& name) const { return self_.dir + "/" + name; }
  // Looks only at the top level of the node's folder, and the order of the names is unspecified,
  // so callers rely on the count alone.
  std::vector<std::string> Archives() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(self_.dir))
      if (e.path().extension() == ".UFO") names.push_back(e.path().filename().string());
    return names;
  }
  // A missing log reads as an empty one, so comparing with "" covers both.
  std::string Log() const { return fs::exists(File("ZARK.LOG")) ? ReadWholeFile(File("ZARK.LOG")) : ""; }
  ScratchDir dir_;
  TestNode self_;
  TestNode peer_;
  std::string ufo_tmp_;
};

// Newlines are let through because output is made of lines; tabs and carriage returns count as
// control bytes. Without the cast, a byte from 0x80 up would be negative where char is signed and
// would wrongly count as below 0x20.
bool HasControlBytes(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; });
}

TEST_F(ZarkpostConfigTest, FaultsAreFoundBeforeUfoTmpIsPacked) {
  const std::string cfg = ReadWholeFile(File("MAIL.CFG"));
  const std::string nodes = ReadWholeFile(File("node.dat"));
  const struct {
    const char* label;
    // Captures by reference and runs only when the loop reaches its case, so each fault is applied
    // to files the previous round has restored.
    std::function<void()> fault;
    int number;
    std::string error;  // the error line's start
    std::string named;  // what the line names
  } cases[] = {
      {"missing netmail folder", [&] { fs::remove_all(self_.Netmail()); }, 76, "Path not found (error 76): ",
       "MAIL.CFG line 7: the netmail folder \"" + self_.Netmail() + "\" does not exist"},
      {"comma in line 1", [&] { WriteWholeFile(File("MAIL.CFG"), "UFO Net, West Coast" + cfg.substr(12)); }, 13,
       "Type Mismatch (error 13): ", "MAIL.CFG line 1: the zone \"West Coast\" is not a whole number"},
      {"node.dat inside a group", [&] { WriteWholeFile(File("node.dat"), nodes + "1\r\n300\r\n"); }, 62,
       "Input past end of file (error 62): ", "node.dat line 5 begins a group of four lines that is not complete"},
      {"node.dat not an address", [&] { WriteWholeFile(File("node.dat"), "1\r\nthree hundred\r\n12\r\n0\r\n"); }, 13,
       "Type Mismatch (error 13): ", "node.dat line 2: the net \"three hundred\""},
      {"node.dat missing", [&] { fs::remove(File("node.dat")); }, 53, "File not found (error 53): ", "node.dat"},
  };
  ASSERT_EQ(cfg.substr(0, 12), "Test network");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.fault();
    const ZarkpostOutput r = RunZarkpost(self_.dir);
    EXPECT_EQ(r.status, 1);
    // Position 0 means the error line starts with this text; finding it further on would fail.
    EXPECT_EQ(r.err.find(c.error + c.named), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out.find("Examining NetMail"), std::string::npos) << r.out;
    EXPECT_EQ(ReadWholeFile(File("ufo.tmp")), ufo_tmp_);
    EXPECT_TRUE(Archives().empty());
    EXPECT_FALSE(fs::exists(File("SEENBY.DAT")));
    // One line in the log for the run, naming the same.
    const std::string log = Log();
    // regex_match must cover the whole log, and [^\n]+ cannot cross a line end, so a second entry
    // would fail here.
    EXPECT_TRUE(std::regex_match(log, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d node - zarkpost: error " +
                                                 std::to_string(c.number) + " [^\n]+\n")))
        << log;
    EXPECT_NE(log.find(c.named), std::string::npos) << log;
    // Each round needs an empty log, and everything a case may have broken is put back whichever
    // case ran; create_directories does nothing if the folder is still there.
    fs::remove(File("ZARK.LOG"));
    fs::create_directories(self_.Netmail());
    WriteWholeFile(File("MAIL.CFG"), cfg);
    WriteWholeFile(File("node.dat"), nodes);
  }
  // Put right, the same sightings go out.
  const ZarkpostOutput r = RunZarkpost(self_.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // One peer and one waiting sighting give one archive, packed from the ufo.tmp that outlived five
  // failed runs.
  EXPECT_EQ(Archives().size(), 1u);
  EXPECT_EQ(Log(), "");
}

TEST_F(ZarkpostConfigTest, HelpVersionAndUnknownArguments) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;  // part of standard output ("" : nothing at all)
    const char* err;  // part of standard error ("" : nothing at all)
  } cases[] = {
      {{"--help"}, 0, "Usage: zarkpost [--help | --version]", ""},
      {{"--version"}, 0, "zarkpost 1.00\n", ""},
      {{"-x"}, 2, "", "zarkpost: unknown argument \"-x\"\nUsage: zarkpost"},
      {{"MAIL.CFG"}, 2, "", "unknown argument \"MAIL.CFG\""},
      {{"--help", "now"}, 2, "", "unknown argument \"now\""},
      {{"\x1b[2J"}, 2, "", "unknown argument \"\\x1b[2J\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{ZARKPOST_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const PipedResult r = RunPiped(argv, self_.dir, "");
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(r.exit_code, c.status);
    // An empty expectation is compared exactly, since find("") would succeed on any output.
    if (*c.out == '\0') EXPECT_EQ(r.out, "");
    else EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    if (*c.err == '\0') EXPECT_EQ(r.err, "");
    else EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_FALSE(HasControlBytes(r.out + r.err));
    // No exchange ran.
    EXPECT_EQ(ReadWholeFile(File("ufo.tmp")), ufo_tmp_);
    EXPECT_TRUE(Archives().empty());
    // No file-attach message was written either.
    EXPECT_TRUE(fs::is_empty(self_.Netmail()));
  }
  // A refused command line is a failure of the run: logged.
  const std::string log = Log();
  // The log is kept across the loop: the four cases with status 2 add a line each, --help and
  // --version none.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
  EXPECT_NE(log.find("zarkpost: error 5 Illegal Function Call: unknown argument \"MAIL.CFG\"\n"), std::string::npos)
      << log;
  EXPECT_FALSE(HasControlBytes(log));
}

// An archive with any member names, as a hostile sender could build it.
void Archive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, content] : members) {
    // libzip reads the buffer only in zip_close, so it needs a copy that outlives this loop; the
    // last argument of zip_source_buffer, 1, hands it over to be released with free(). The extra
    // byte keeps malloc from being asked for zero bytes when the content is empty.
    void* copy = malloc(content.size() + 1);
    memcpy(copy, content.data(), content.size());
    zip_source_t* src = zip_source_buffer(za, copy, content.size(), 1);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW), 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

TEST_F(ZarkpostConfigTest, HostileNamesAreShownEscaped) {
  // The address of peer_, one value a line, as in a node.dat group.
  const std::string seen = "1\r\n300\r\n12\r\n0\r\n";
  // 207 bytes is one whole record, hence the count of 1 in UFO.DAT below.
  const std::string record(207, 'R');
  // Terminal sequences that set the window title, clear the screen and move the cursor home;
  // printed raw, they would act on the sysop's terminal.
  const std::string title = "\x1b]0;owned\x07\x1b[2J\x1b[H";
  const std::string shown = "\\x1b]0;owned\\x07\\x1b[2J\\x1b[H";
  // With no sightings of its own to pack, the node only has the received archive to deal with.
  fs::remove(File("ufo.tmp"));
  // A sound archive under a hostile name: tossed, its name on the screen escaped.
  Archive(self_.Inbound() + "/" + title + "1.UFO", {{"SEENBY.DAT", seen}, {"UFO.TMP", record}});
  ZarkpostOutput r = RunZarkpost(self_.dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(HasControlBytes(r.out)) << r.out;
  EXPECT_NE(r.out.find("Unzipping " + self_.Inbound() + "/" + shown + "1.UFO\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Deleting " + self_.Inbound() + "/" + shown + "1.UFO\n"), std::string::npos) << r.out;
  EXPECT_EQ(RecordCount(File("UFO.DAT")), 1);
  // A hostile member name: the error line and the log show it escaped too.
  Archive(self_.Inbound() + "/" + title + "2.UFO", {{"SEENBY.DAT", seen}, {"UFO.TMP", record}, {title, "x"}});
  r = RunZarkpost(self_.dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(HasControlBytes(r.out + r.err)) << r.out << r.err;
  EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
  const std::string log = Log();
  // A single line also shows that the first, successful run logged nothing.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_FALSE(HasControlBytes(log)) << log;
  EXPECT_NE(log.find("error 64 Bad file name: "), std::string::npos) << log;
}

}  // namespace
