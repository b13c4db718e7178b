/*
 * Runs the exchange steps in a scratch door directory and checks what they leave behind: archives,
 * messages, UFO.DAT and console text. SetUp writes a sound MAIL.CFG, fixes the clock and the
 * archive counter and sends the console to out_, so names and output can be predicted. A test then
 * lays out node.dat, ufo.tmp or received archives, calls Run for the error number, and reads the
 * results through the helpers. Their paths are relative, so the working directory must not change
 * before TearDown.
 */
#include "exchanger/exchanger_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <sstream>

#include "exchanger/archive_name.h"
#include "exchanger/console.h"
#include "exchanger/exchange_state.h"
#include "exchanger/toss.h"
#include "platform/error.h"
#include "platform/zip_archive.h"
#include "records/record_file.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/simulated_clock.h"

namespace fs = std::filesystem;

namespace {

SightingRecord Sighting(const std::string& shape) {
  SightingRecord r;
  r.Set(Field::Shape, shape);
  return r;
}

// Records lie end to end with no separator, kRecordSize bytes each, so the same bytes serve as
// UFO.TMP and as UFO.DAT.
std::string Records(const std::vector<std::string>& shapes) {
  std::string bytes;
  for (const auto& s : shapes) bytes += std::string(Sighting(s).bytes.data(), kRecordSize);
  return bytes;
}

// A door directory with MAIL.CFG, a netmail and an inbound folder, made the
// working directory for the test.
class ExchangerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    mkdir("net", 0755);
    mkdir("in", 0755);
    // Eight lines, one value each. The address 1:234/56.0 is the one Name builds its archive names
    // from, so the two must agree.
    WriteWholeFile("MAIL.CFG", "Test network\r\n1\r\n234\r\n56\r\n0\r\n" + dir_.path() + "\r\n" + dir_.path() +
                                   "/net\r\n" + dir_.path() + "/in\r\n");
    SetFakeClock(DateTime{1993, 12, 25, 10, 42, 37});
    WriteWholeFile("ZARKPOST.CNT", "0\r\n");  // names from Name(0) on
    ResetConsole(&out_, false);
  }
  // The console has to let go of out_ before that member is destroyed.
  void TearDown() override {
    ResetConsole(nullptr, false);
    ClearFakeClock();
    ASSERT_EQ(chdir(old_cwd_), 0);
  }
  // Each address brings its own four line ends. No addresses still write an empty node.dat, which
  // is not the same as having none.
  void Nodes(const std::vector<std::string>& addresses) {
    std::string text;
    for (const auto& a : addresses) text += a;
    WriteWholeFile("node.dat", text);
  }
  // A received archive from `sender` (four lines) holding `records`.
  void Received(const std::string& name, const std::string& sender, const std::string& records) {
    // The two source files are removed again once they are in the archive, so the run finds
    // nothing in the door directory but what the test put there.
    WriteWholeFile("seen.tmp", sender);
    WriteWholeFile("recs.tmp", records);
    ZipAddOrReplace("in/" + name, "SEENBY.DAT", "seen.tmp");
    ZipAddOrReplace("in/" + name, "UFO.TMP", "recs.tmp");
    unlink("seen.tmp");
    unlink("recs.tmp");
  }
  // Calls the steps and not RunExchanger, so a failure arrives as its number. A test may run it
  // repeatedly: the exchange state starts afresh each time, but out_ keeps growing and error_
  // keeps the text of the last failure.
  int Run() {
    ResetExchange();
    try {
      RunExchangeSteps();
      return 0;
    } catch (const DoorError& e) {
      error_ = e.what();
      return e.number();
    }
  }
  // Directory order is not defined, hence the sort. It compares text, so "10.msg" comes before
  // "8.msg".
  std::vector<std::string> Messages() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("net")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The extension is compared with its case, and UFO.DAT or ufo.tmp do not match because theirs
  // are ".DAT" and ".tmp".
  std::vector<std::string> Archives() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().extension() == ".UFO") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Reads a 16-bit number, low byte first. The casts keep bytes above 127 from turning negative:
  // 0x2C, 0x01 gives 44 + 256 = 300.
  static int Dest(const std::string& msg, std::size_t at) {
    const std::string b = ReadWholeFile("net/" + msg);
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
  }
  std::string Out() const { return out_.str(); }
  // Unpacks into a scratch directory of its own, so the door directory under test gains no files.
  // The member is read before that directory goes away.
  static std::string Member(const std::string& archive, const std::string& member) {
    ScratchDir out;
    ZipExtractExpected(archive, {{"SEENBY.DAT", 4096}, {"UFO.TMP", 1 << 20}}, out.path());
    return ReadWholeFile(out.File(member));
  }

  ScratchDir dir_;
  char old_cwd_[4096];
  std::ostringstream out_;
  std::string error_;
};

// The k-th archive name this system (1:234/56.0) makes.
std::string Name(int k) { return ArchiveNameFor("1:234/56.0", static_cast<uint64_t>(k)); }

// These four-line addresses serve both as node.dat entries and as the sender's lines in a received
// SEENBY.DAT.
const std::string kA = "1\r\n100\r\n1\r\n0\r\n";
const std::string kB = "1\r\n200\r\n2\r\n0\r\n";
const std::string kC = "1\r\n300\r\n3\r\n0\r\n";

TEST_F(ExchangerRunTest, PacksUfoTmpAndSendsItToEveryNode) {
  // Messages 1 to 7 make 8 the next number.
  for (int i = 1; i <= 7; ++i) WriteWholeFile("net/" + std::to_string(i) + ".msg", "");
  WriteWholeFile("ufo.tmp", Records({"SAUCER", "LIGHT"}));
  Nodes({kA, kB, kC});
  ASSERT_EQ(Run(), 0) << error_;
  EXPECT_EQ(Out(),
            "Zarkpost v1.00 | NetWork Manager for Zarkane 5.0 UFO Database Door\n"
            "\n"
            "Opening Mail.CFG File for information.....\n"
            "Examining NetMail *.MSG Message Path....\n"
            "Searching " +
                dir_.path() +
                " for ufo.tmp...\n"
                "UFO.TMP\n"
                "Writing NetMsg # 8\n"
                "Sending " +
                Name(0) +
                " 1:100/1.0\n"
                "Writing NetMsg # 9\n"
                "Sending " +
                Name(1) +
                " 1:200/2.0\n"
                "Writing NetMsg # 10\n"
                "Sending " +
                Name(2) +
                " 1:300/3.0\n"
                "Examining NetMail *.MSG Message Path....\n"
                "Searching " +
                dir_.path() +
                "/in for *.UFO...\n"
                "DONE! No Errors Detected\n");
  // Messages 8, 9 and 10 were written, and the folder is then looked through again before the
  // toss, which gives 11.
  EXPECT_EQ(Exchange.messageNumber, 11);
  // Offset 166 holds the destination node and 174 the destination net: node 1 of 1:100/1.0, net
  // 300 of 1:300/3.0.
  EXPECT_EQ(Dest("8.msg", 166), 1);
  EXPECT_EQ(Dest("10.msg", 174), 300);
  EXPECT_FALSE(fs::exists("ufo.tmp"));
  EXPECT_FALSE(fs::exists("SEENBY.DAT"));
  WriteWholeFile("want.tmp", Records({"SAUCER", "LIGHT"}));
  EXPECT_TRUE(ZipMemberMatchesFile(Name(0), "UFO.TMP", "want.tmp"));
  // The four address lines first, as old systems read them; then the trail.
  const std::string seenBy = Member(Name(0), "SEENBY.DAT");
  // The four lines with their ends take 3 + 5 + 4 + 3 = 15 bytes.
  EXPECT_EQ(seenBy.substr(0, 15), "1\r\n234\r\n56\r\n0\r\n");
  EXPECT_NE(seenBy.find("\r\nORIGIN 1:234/56.0\r\nBATCH 1:234/56.0-"), std::string::npos) << seenBy;
  EXPECT_NE(seenBy.find("\r\nPASSED 1:234/56.0\r\n"), std::string::npos) << seenBy;
  EXPECT_EQ(ZipListMembers(Name(0))[0].name, "SEENBY.DAT");
  // Each node is attached a name of its own for the one archive packed: a
  // file deleted once sent to one node is still there for the next.
  struct stat first, further;
  ASSERT_EQ(stat(Name(0).c_str(), &first), 0);
  for (const std::string& name : {Name(1), Name(2)}) {
    ASSERT_EQ(stat(name.c_str(), &further), 0) << name;
    // Equal inodes mean hard links to one file, not copies.
    EXPECT_EQ(further.st_ino, first.st_ino) << name;
  }
}

TEST_F(ExchangerRunTest, NoUfoTmpNoArchiveButInboundStillRuns) {
  Nodes({kA});
  // The sender is also the one listed node, so the sighting is stored but there is nobody to
  // forward it to.
  Received("00000001.UFO", kA, Records({"DISC"}));
  ASSERT_EQ(Run(), 0) << error_;
  EXPECT_EQ(RecordCount("UFO.DAT"), 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{});  // only the sender is listed
}

// An empty node.dat is valid: the batch is packed under the first name and ufo.tmp is used up,
// though no message is written.
TEST_F(ExchangerRunTest, EmptyNodeListStillPacksAndDeletes) {
  WriteWholeFile("ufo.tmp", Records({"CIGAR"}));
  Nodes({});
  ASSERT_EQ(Run(), 0) << error_;
  EXPECT_EQ(Archives(), std::vector<std::string>{Name(0)});
  EXPECT_FALSE(fs::exists("ufo.tmp"));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ExchangerRunTest, MissingOrBrokenNodeListStopsBeforePacking) {
  const struct {
    const char* label;
    const char* node_dat;  // null: no node.dat
    int error;
  } cases[] = {
      {"missing", nullptr, err::kFileNotFound},
      {"inside a group", "1\r\n100\r\n1\r\n0\r\n1\r\n300\r\n", err::kInputPastEnd},
      {"not a number", "1\r\n100\r\none\r\n0\r\n", err::kTypeMismatch},
  };
  for (const auto& c : cases) {
    // Each case starts from no node.dat and a fresh ufo.tmp, so it cannot pass on what the case
    // before it left.
    unlink("node.dat");
    if (c.node_dat != nullptr) WriteWholeFile("node.dat", c.node_dat);
    WriteWholeFile("ufo.tmp", Records({"CIGAR"}));
    EXPECT_EQ(Run(), c.error) << c.label << ": " << error_;
    EXPECT_TRUE(Archives().empty()) << c.label;
    EXPECT_EQ(ReadWholeFile("ufo.tmp"), Records({"CIGAR"})) << c.label;
    EXPECT_FALSE(fs::exists("SEENBY.DAT")) << c.label;
    EXPECT_TRUE(Messages().empty()) << c.label;
  }
}

TEST_F(ExchangerRunTest, MissingOrShortMailConfig) {
  unlink("MAIL.CFG");
  EXPECT_EQ(Run(), err::kFileNotFound);
  // The title is written before MAIL.CFG is opened, so it is the whole output of this run.
  EXPECT_EQ(Out(), "Zarkpost v1.00 | NetWork Manager for Zarkane 5.0 UFO Database Door\n");
  // The lower-case name is found as well: the error is now about the input ending after three
  // values, no longer about a missing file.
  WriteWholeFile("mail.cfg", "x\r\n1\r\n234\r\n");
  EXPECT_EQ(Run(), err::kInputPastEnd);
}

TEST_F(ExchangerRunTest, UnsendableDoorDirStopsBeforePacking) {
  // The quotes keep the blank in the value. The path is refused for its text before the disk is
  // asked, so it need not exist.
  WriteWholeFile("MAIL.CFG", "x\r\n1\r\n234\r\n56\r\n0\r\n\"/home/my door\"\r\nnet\r\nin\r\n");
  WriteWholeFile("ufo.tmp", Records({"CIGAR"}));
  Nodes({kA});
  EXPECT_EQ(Run(), err::kBadFileName);
  EXPECT_TRUE(fs::exists("ufo.tmp"));
  EXPECT_TRUE(Archives().empty());
}

TEST_F(ExchangerRunTest, OwnAddressTooLargeStopsBeforePacking) {
  // Each address has one value that overflows. 40000 is above 32767, and -32769 is one below the
  // lowest 16-bit number, which makes it an overflow where -1 would be a type mismatch.
  for (const char* address : {"40000\r\n234\r\n56\r\n0", "1\r\n234\r\n56\r\n-32769", "1\r\n1E9\r\n56\r\n0"}) {
    WriteWholeFile("MAIL.CFG", std::string("x\r\n") + address + "\r\n" + dir_.path() + "\r\nnet\r\nin\r\n");
    WriteWholeFile("ufo.tmp", Records({"CIGAR"}));
    Nodes({kA});
    EXPECT_EQ(Run(), err::kOverflow) << address;
    EXPECT_TRUE(fs::exists("ufo.tmp")) << address;
    EXPECT_TRUE(Archives().empty()) << address;
  }
}

TEST_F(ExchangerRunTest, FailedPackingKeepsUfoTmp) {
  // Sparse, so it costs no disk: too big for an archive without zip64.
  WriteWholeFile("UFO.TMP", Records({"KEPT"}));
  // One record's 207 bytes past 4 GiB, more than the 32-bit size field of a plain zip entry can
  // hold.
  ASSERT_EQ(truncate("UFO.TMP", (4ll << 30) + 207), 0);
  Nodes({kA});
  EXPECT_EQ(Run(), err::kOverflow) << error_;
  // Kept, taken from the doors' way, for the next run to pack.
  EXPECT_EQ(fs::file_size(std::string(kTossWorkDir) + "/OUT.TMP"), (4ull << 30) + 207);
  EXPECT_TRUE(Archives().empty());
  EXPECT_TRUE(Messages().empty());
  // Packing fails before a message is begun, so none is announced.
  EXPECT_EQ(Out().find("Writing NetMsg"), std::string::npos);
}

TEST_F(ExchangerRunTest, TossesFourRecordsIntoAHundred) {
  std::vector<std::string> old(100, "OLD");
  WriteWholeFile("UFO.DAT", Records(old));
  Nodes({kB});
  Received("11111111.UFO", kA, Records({"ONE", "TWO", "THREE", "FOUR"}));
  ASSERT_EQ(Run(), 0) << error_;
  ASSERT_EQ(RecordCount("UFO.DAT"), 104);
  // Records count from 1: number 100 is the last old one, and 101 to 104 are the received ones in
  // their order.
  EXPECT_EQ(ReadRecord("UFO.DAT", 100).Get(Field::Shape).substr(0, 3), "OLD");
  EXPECT_EQ(ReadRecord("UFO.DAT", 101).Get(Field::Shape).substr(0, 4), "ONE ");
  EXPECT_EQ(ReadRecord("UFO.DAT", 104).Get(Field::Shape).substr(0, 4), "FOUR");
  // The searched text is 13 characters long with its line end, so `tail` starts on the line after
  // it.
  const std::string tail = Out().substr(Out().find("for *.UFO...\n") + 13);
  // With an empty netmail folder the first message is number 2, not 1.
  EXPECT_EQ(tail, "Unzipping " + dir_.path() +
                      "/in/11111111.UFO\n"
                      " Tossing Sighting #  1 into main Database.\n"
                      " Tossing Sighting #  2 into main Database.\n"
                      " Tossing Sighting #  3 into main Database.\n"
                      " Tossing Sighting #  4 into main Database.\n"
                      "Writing NetMsg # 2\n"
                      "Sending " +
                      Name(0) +
                      " 1:200/2.0\n"
                      "Deleting " +
                      dir_.path() +
                      "/in/11111111.UFO\n"
                      "DONE! No Errors Detected\n");
  EXPECT_FALSE(fs::exists("in/11111111.UFO"));
  // The work folder goes once it is empty, so its absence shows that the toss left nothing in it.
  EXPECT_FALSE(fs::exists(kTossWorkDir));
  // The forwarded archive carries this system's address and the same records;
  // the old sender's batch goes on with the sender and this system passed.
  const std::string seenBy = Member(Name(0), "SEENBY.DAT");
  EXPECT_EQ(seenBy.substr(0, 15), "1\r\n234\r\n56\r\n0\r\n");
  EXPECT_NE(seenBy.find("\r\nORIGIN 1:100/1.0\r\nBATCH old-"), std::string::npos) << seenBy;
  EXPECT_NE(seenBy.find("\r\nPASSED 1:100/1.0\r\nPASSED 1:234/56.0\r\n"), std::string::npos) << seenBy;
  WriteWholeFile("want.tmp", Records({"ONE", "TWO", "THREE", "FOUR"}));
  EXPECT_TRUE(ZipMemberMatchesFile(Name(0), "UFO.TMP", "want.tmp"));
}

TEST_F(ExchangerRunTest, EmptyReceivedSightingsStillForward) {
  Nodes({kA, kC});
  // No records come in, so UFO.DAT counts 0, yet both listed nodes still get a message.
  Received("11111111.UFO", kB, "");
  ASSERT_EQ(Run(), 0) << error_;
  EXPECT_EQ(RecordCount("UFO.DAT"), 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"2.msg", "3.msg"}));
  // Member 1 is UFO.TMP, since SEENBY.DAT is packed first.
  EXPECT_EQ(ZipListMembers(Name(0))[1].size, 0u);
}

TEST_F(ExchangerRunTest, SenderIsSkippedButKeepsItsNumber) {
  WriteWholeFile("net/19.msg", "");
  Nodes({kA, kB, kC});
  Received("11111111.UFO", kB, Records({"ORB"}));
  ASSERT_EQ(Run(), 0) << error_;
  // After 19, number 20 goes to the first node, 21 is used up by the skipped sender, 22 goes to
  // the third node, and the run ends at 23.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"19.msg", "20.msg", "22.msg"}));
  EXPECT_EQ(Dest("20.msg", 174), 100);
  EXPECT_EQ(Dest("22.msg", 174), 300);
  EXPECT_EQ(Exchange.messageNumber, 23);
}

TEST_F(ExchangerRunTest, OnlyTheSenderListedWritesNothing) {
  Nodes({kB});
  Received("11111111.UFO", kB, Records({"ORB"}));
  // With nobody to forward to, neither archive nor message is made, but the sighting still reaches
  // UFO.DAT.
  ASSERT_EQ(Run(), 0) << error_;
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Archives().empty());
  EXPECT_FALSE(fs::exists(kTossWorkDir));
  EXPECT_EQ(RecordCount("UFO.DAT"), 1);
}

TEST_F(ExchangerRunTest, SenderComparesAsText) {
  Nodes({"01\r\n200\r\n2\r\n0\r\n", "1\r\n200\r\n2\r\n0   \r\n"});
  Received("11111111.UFO", kB, Records({"ORB"}));
  ASSERT_EQ(Run(), 0) << error_;
  // "01" is not "1": that entry gets its own sightings back; trailing blanks do not count.
  EXPECT_EQ(Messages(), std::vector<std::string>{"2.msg"});
}

TEST_F(ExchangerRunTest, FragmentsAreAppendedByTheRecordRules) {
  Nodes({});
  // With records of 207 bytes, this is 2 * 207 + 150 bytes and counts as three records; the next,
  // 2 * 207 + 50, counts as two. Together they make the five expected below.
  Received("11111111.UFO", kA, Records({"ONE", "TWO"}) + std::string(150, 'F'));
  Received("22222222.UFO", kA, Records({"ONE", "TWO"}) + std::string(50, 'F'));
  // An old file time puts this archive first, so its fragment becomes record 3.
  utimbuf older{1000, 1000};
  utime("in/11111111.UFO", &older);
  ASSERT_EQ(Run(), 0) << error_;
  // Both in one run: the 150-byte fragment is a record, the 50-byte one not.
  ASSERT_EQ(RecordCount("UFO.DAT"), 5);
  const SightingRecord third = ReadRecord("UFO.DAT", 3);
  EXPECT_EQ(std::string(third.bytes.data(), 150), std::string(150, 'F'));
  // The fragment is filled up with zero bytes: 150 + 57 = 207.
  EXPECT_EQ(std::string(third.bytes.data() + 150, 57), std::string(57, '\0'));
}

TEST_F(ExchangerRunTest, EveryArchiveInOneRunOldestFirstMailerCopiesToo) {
  Nodes({});
  // Made first but left with the present time, it is the newest of the three and must be tossed
  // last, so the order of making cannot be what decides.
  Received("33333333.UFO", kA, Records({"THIRD"}));
  Received("11111111.UFO", kA, Records({"FIRST"}));
  Received("11111111.UFO.1", kA, Records({"SECOND"}));
  utimbuf t1{1000, 1000}, t2{2000, 2000};
  utime("in/11111111.UFO", &t1);
  utime("in/11111111.UFO.1", &t2);
  ASSERT_EQ(Run(), 0) << error_;
  EXPECT_EQ(RecordCount("UFO.DAT"), 3);
  // Empty means the copy with ".1" after its extension was taken and deleted like the others.
  EXPECT_TRUE(fs::is_empty("in"));
  EXPECT_EQ(ReadRecord("UFO.DAT", 1).Get(Field::Shape).substr(0, 5), "FIRST");
  EXPECT_EQ(ReadRecord("UFO.DAT", 2).Get(Field::Shape).substr(0, 6), "SECOND");
  EXPECT_EQ(ReadRecord("UFO.DAT", 3).Get(Field::Shape).substr(0, 5), "THIRD");
}

TEST_F(ExchangerRunTest, DoorUfoTmpIsNeverMixedWithReceivedSightings) {
  // A door saved a sighting after this run's packing: the received members
  // never meet it, and it waits for the next run.
  Nodes({kA});
  Received("11111111.UFO", kB, Records({"THEIRS"}));
  // UFO.TMP is in place before the run starts, so it is packed first and the received batch is
  // forwarded afterwards in an archive of its own.
  WriteWholeFile("UFO.TMP", Records({"OURS"}));
  ASSERT_EQ(Run(), 0) << error_;
  EXPECT_FALSE(fs::exists("UFO.TMP"));
  // The names share one address tag and differ in the counter, so sorting puts ours, with 00000,
  // before the forwarded one with 00001.
  const auto archives = Archives();
  ASSERT_EQ(archives.size(), 2u);  // ours, and the forwarded one a second later
  WriteWholeFile("want.tmp", Records({"OURS"}));
  EXPECT_TRUE(ZipMemberMatchesFile(archives[0], "UFO.TMP", "want.tmp"));
  WriteWholeFile("want.tmp", Records({"THEIRS"}));
  EXPECT_TRUE(ZipMemberMatchesFile(archives[1], "UFO.TMP", "want.tmp"));
}

TEST_F(ExchangerRunTest, UnusableArchiveGoesToTheBadFolder) {
  Nodes({kA});
  WriteWholeFile("UFO.DAT", Records({"MINE"}));
  const std::string before = ReadWholeFile("UFO.DAT");
  WriteWholeFile("in/44444444.UFO", "not a zip");
  // The archive is moved out of the inbound folder before the error ends the run, so it no longer
  // lies there for the next one.
  EXPECT_EQ(Run(), err::kDeviceIoError);
  EXPECT_TRUE(fs::exists("in/bad/44444444.UFO"));
  EXPECT_FALSE(fs::exists("in/44444444.UFO"));
  EXPECT_NE(error_.find("moved to"), std::string::npos) << error_;
  EXPECT_EQ(ReadWholeFile("UFO.DAT"), before);
  // A second one of the same name never replaces the first.
  WriteWholeFile("in/44444444.UFO", "not a zip either");
  EXPECT_EQ(Run(), err::kDeviceIoError);
  EXPECT_EQ(ReadWholeFile("in/bad/44444444.UFO"), "not a zip");
  // The name taken in the bad folder gets ".1" added, and both files keep their own contents.
  EXPECT_EQ(ReadWholeFile("in/bad/44444444.UFO.1"), "not a zip either");
  // A SEENBY.DAT too short to name a sender.
  Received("55555555.UFO", "1\r\n2\r\n", Records({"X"}));
  // A sound zip this time, but with two of the four address lines, so reading the sender runs past
  // the end.
  EXPECT_EQ(Run(), err::kInputPastEnd);
  EXPECT_TRUE(fs::exists("in/bad/55555555.UFO"));
  // Still the bytes from before the first run: none of the three failures added a record.
  EXPECT_EQ(ReadWholeFile("UFO.DAT"), before);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
