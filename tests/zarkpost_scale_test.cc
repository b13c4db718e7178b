// The exchanger at scale, with the stand-in mailer: thousands of packs in one
// day, batch ids and trails another system forged or swelled, and file
// systems without hard links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "exchanger/archive_name.h"
#include "exchanger/console.h"
#include "exchanger/exchange_state.h"
#include "exchanger/exchanger_run.h"
#include "platform/error.h"
#include "platform/zip_archive.h"
#include "records/record_file.h"
#include "support/exchanger_network.h"
#include "support/zarkpost_process.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/simulated_clock.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, int> Counts(const TestNode& n) {
  std::map<std::string, int> counts;
  for (const auto& s : ShapesOf(n.dir + "/UFO.DAT")) ++counts[s];
  return counts;
}

std::string Member(const std::string& archive, const std::string& member) {
  ScratchDir out;
  ZipExtractExpected(archive, {{"SEENBY.DAT", 1 << 20}, {"UFO.TMP", 64u << 20}}, out.path());
  return ReadWholeFile(out.File(member));
}

std::vector<std::string> ArchivesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".UFO")
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string TaggedRecords(const std::string& prefix, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const SightingRecord r = TaggedSighting(prefix + std::to_string(i));
    bytes.append(r.bytes.data(), kRecordSize);
  }
  return bytes;
}

// The value of a SEENBY.DAT line that starts with `key`.
std::string TrailValue(const std::string& seenBy, const std::string& key) {
  const auto at = seenBy.find("\r\n" + key + " ");
  if (at == std::string::npos) return "";
  const auto start = at + 2 + key.size() + 1;
  return seenBy.substr(start, seenBy.find("\r\n", start) - start);
}

// A - X - Y in a line: X receives from A and passes on to Y.
class ScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = MakeTestNode(root_.File("a"), 1, 100, 1);
    x_ = MakeTestNode(root_.File("x"), 1, 200, 2);
    y_ = MakeTestNode(root_.File("y"), 1, 300, 3);
    WriteNodeList(a_, {&x_});
    WriteNodeList(x_, {&a_, &y_});
    WriteNodeList(y_, {&x_});
  }
  std::vector<TestNode*> All() { return {&a_, &x_, &y_}; }
  ScratchDir root_;
  TestNode a_, x_, y_;
};

// Two systems' events in the same second, and one system packing thousands
// of times a day, never make a name twice: the names of the clock ran out
// after 3,600 a day ("every archive name of the hour is taken") and stopped
// the exchange until midnight. Runs in-process on a memory file system
// where there is one: the 4,000 runs are disk syncs more than anything.
TEST(ScaleNamesTest, FourThousandPacksInOneDayNeverStop) {
  std::string base = "/dev/shm";
  if (access(base.c_str(), W_OK) != 0) base = fs::temp_directory_path().string();
  const std::string root = base + "/zark-packs-" + std::to_string(getpid());
  fs::remove_all(root);
  TestNode door = MakeTestNode(root + "/door", 1, 234, 56);
  TestNode peer = MakeTestNode(root + "/peer", 1, 100, 1);
  WriteNodeList(door, {&peer});
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(door.dir.c_str()), 0);
  std::ostringstream sink;
  ResetConsole(&sink, false);
  SetFakeClock(DateTime{1993, 12, 25, 10, 42, 37});  // every pack in the same second
  constexpr int kPacks = 4000;
  std::set<std::string> subjects;
  int failures = 0;
  for (int i = 0; i < kPacks && failures == 0; ++i) {
    SaveNewSighting(TaggedSighting("P" + std::to_string(i)), ".");
    ResetExchange();
    try {
      RunExchangeSteps();
    } catch (const DoorError& e) {
      ADD_FAILURE() << "pack " << i + 1 << ": " << e.what();
      ++failures;
    }
    // What SCAN does: the message goes, the archive stays where it is;
    // the sysop clears old archives now and then.
    for (const auto& e : fs::directory_iterator(door.Netmail())) {
      subjects.insert(fs::path(ReadStoredMessage(e.path().string()).subject).filename().string());
      fs::remove(e.path());
    }
    if (i % 250 == 249) {
      fs::create_directories(root + "/cleared");
      for (const auto& name : ArchivesIn(door.dir))
        fs::rename(door.dir + "/" + name, root + "/cleared/" + name);
    }
  }
  ClearFakeClock();
  ResetConsole(nullptr, false);
  ASSERT_EQ(chdir(old_cwd), 0);
  EXPECT_EQ(subjects.size(), static_cast<std::size_t>(kPacks));
  EXPECT_EQ(ArchivesIn(door.dir).size() + ArchivesIn(root + "/cleared").size(),
            static_cast<std::size_t>(kPacks));
  for (const auto& name : subjects) EXPECT_TRUE(IsArchiveNameForm(name)) << name;
  fs::remove_all(root);
}

// An archive that carries a real batch's id with other records, arriving
// before the real one, is a batch of its own: the real one is tossed whole
// here and downstream.
TEST_F(ScaleTest, AForgedBatchIdSentBeforeTheRealBatchSuppressesNothing) {
  for (int i = 0; i < 500; ++i)
    SaveNewSighting(TaggedSighting("REAL-" + std::to_string(i)), a_.dir);
  ASSERT_EQ(RunZarkpost(a_.dir).status, 0);
  const auto packed = ArchivesIn(a_.dir);
  ASSERT_EQ(packed.size(), 1u);
  const std::string realSeenBy = Member(a_.dir + "/" + packed[0], "SEENBY.DAT");
  const std::string id = TrailValue(realSeenBy, "BATCH");
  ASSERT_FALSE(id.empty()) << realSeenBy;
  const std::string forged = x_.Inbound() + "/FORGED00.UFO";
  MakeReceivedArchive(
      forged, "1\r\n100\r\n1\r\n0\r\nORIGIN 1:100/1.0\r\nBATCH " + id + "\r\nPASSED 1:100/1.0\r\n",
      TaggedRecords("FORGED-", 1));
  utimbuf older{1000, 1000};
  utime(forged.c_str(), &older);
  const std::string realCopy = root_.File("real.zip");
  fs::copy_file(a_.dir + "/" + packed[0], realCopy);
  EXPECT_EQ(CarryNetmail(All()), 1);

  const ZarkpostOutput x = RunZarkpost(x_.dir);
  ASSERT_EQ(x.status, 0) << x.err << x.out;
  EXPECT_EQ(x.out.find("tossed before"), std::string::npos) << x.out;
  std::map<std::string, int> want;
  for (int i = 0; i < 500; ++i) want["REAL-" + std::to_string(i)] = 1;
  want["FORGED-0"] = 1;
  EXPECT_EQ(Counts(x_), want);
  EXPECT_EQ(CarryNetmail(All()), 2);
  const ZarkpostOutput y = RunZarkpost(y_.dir);
  ASSERT_EQ(y.status, 0) << y.err << y.out;
  EXPECT_EQ(Counts(y_), want);
  // The real batch coming round again is still caught.
  const std::string again = x_.Inbound() + "/" + packed[0];
  fs::copy_file(realCopy, again);
  const ZarkpostOutput x2 = RunZarkpost(x_.dir);
  ASSERT_EQ(x2.status, 0) << x2.err;
  EXPECT_NE(x2.out.find("(its sightings were tossed before)"), std::string::npos) << x2.out;
  EXPECT_EQ(Counts(x_), want);
}

// A received SEENBY.DAT within the 4 KiB cap but with a value no system
// writes would give a forward over the cap, which every next system refuses:
// it is refused here, on receipt, and nothing of it is passed on. A long
// trail of well-formed lines is forwarded, within the cap.
TEST_F(ScaleTest, MalformedOrSwollenTrailsAreRefusedOnReceiptAndNeverForwarded) {
  const std::string head = "1\r\n100\r\n1\r\n0\r\n";
  const std::string id = "1:100/1.0-2b5e7a1c-0123456789abcdef";
  const struct {
    const char* label;
    std::string seenBy;
  } cases[] = {
      {"ORIGIN of 2,000 bytes",
       head + "ORIGIN 1:100/1.0" + std::string(2000, '0') + "\r\nBATCH " + id + "\r\n"},
      {"old-style net line of 2,000 digits", "1\r\n" + std::string(2000, '1') + "\r\n1\r\n0\r\n"},
      {"PASSED not an address",
       head + "ORIGIN 1:100/1.0\r\nBATCH " + id + "\r\nPASSED " + std::string(900, 'x') + "\r\n"},
      {"BATCH not made at its ORIGIN", head + "ORIGIN 1:999/9.0\r\nBATCH " + id + "\r\n"},
      {"BATCH id of 1,000 bytes",
       head + "ORIGIN 1:100/1.0\r\nBATCH " + id + std::string(1000, 'f') + "\r\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "BAD" + std::to_string(10000 + n++) + ".UFO";
    ASSERT_LE(c.seenBy.size(), 4096u) << c.label;
    MakeReceivedArchive(x_.Inbound() + "/" + name, c.seenBy, TaggedRecords("SWOLLEN-", 10));
    const ZarkpostOutput x = RunZarkpost(x_.dir);
    EXPECT_EQ(x.status, 1) << c.label << "\n" << x.out;
    EXPECT_NE(x.err.find("moved to"), std::string::npos) << c.label << ": " << x.err;
    EXPECT_TRUE(fs::exists(x_.Inbound() + "/bad/" + name)) << c.label;
    EXPECT_TRUE(Counts(x_).empty()) << c.label;
    EXPECT_TRUE(fs::is_empty(x_.Netmail())) << c.label;
  }

  std::string trail = head + "ORIGIN 1:100/1.0\r\nBATCH " + id + "\r\n";
  for (int i = 0; trail.size() < 4000; ++i)
    trail += "PASSED 1:" + std::to_string(1000 + i) + "/1.0\r\n";
  MakeReceivedArchive(x_.Inbound() + "/LONGTRAL.UFO", trail, TaggedRecords("LONG-", 10));
  const ZarkpostOutput x = RunZarkpost(x_.dir);
  ASSERT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(CarryNetmail(All()), 1);
  const auto sent = ArchivesIn(y_.Inbound());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_LE(Member(y_.Inbound() + "/" + sent[0], "SEENBY.DAT").size(), 4096u);
  const ZarkpostOutput y = RunZarkpost(y_.dir);
  ASSERT_EQ(y.status, 0) << y.err;
  EXPECT_EQ(Counts(y_).size(), 10u);
}

// Where the file system has no hard links (vfat, exfat, a CIFS share), the
// further names are copies and every node is still sent its archive, for
// a pack and for a forward.
TEST(ScaleLinksTest, WithoutHardLinksEveryNodeIsStillSentItsArchive) {
  if (PreloadFaults({}).empty()) GTEST_SKIP() << "the file-system fault library is not built";
  for (const char* error : {"EPERM", "EXDEV", "EMLINK", "ENOTSUP"}) {
    ScratchDir root;
    TestNode a = MakeTestNode(root.File("a"), 1, 100, 1);
    TestNode b = MakeTestNode(root.File("b"), 1, 200, 2);
    TestNode c = MakeTestNode(root.File("c"), 1, 300, 3);
    TestNode d = MakeTestNode(root.File("d"), 1, 400, 4);
    WriteNodeList(a, {&b, &c});
    WriteNodeList(b, {&a, &c, &d});
    WriteNodeList(c, {&a, &b});
    WriteNodeList(d, {&b});
    const std::vector<std::string> faults =
        PreloadFaults({std::string("ZARK_LINK_ERRNO=") + error});
    std::vector<TestNode*> all = {&a, &b, &c, &d};
    SaveNewSighting(TaggedSighting("NO-LINKS"), a.dir);
    for (int round = 0; round < 4; ++round) {
      for (TestNode* n : all) {
        const ZarkpostOutput r = RunZarkpostWith(n->dir, faults);
        ASSERT_EQ(r.status, 0) << error << " " << n->Address() << ": " << r.err << r.out;
      }
      CarryNetmail(all);
    }
    for (TestNode* n : all)
      EXPECT_EQ(Counts(*n), (std::map<std::string, int>{{"NO-LINKS", 1}})) << error;
  }
}

}  // namespace
