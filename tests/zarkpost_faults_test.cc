// zarkpost under real faults: two runs at once, kill -9 at random moments of
// a toss, a pack and a door's save, a disk that fills up, planted links, a
// stray high-numbered message. Every sighting must end up exactly once in
// UFO.DAT and exactly once on its way out, and every packed archive attached.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <thread>

#include "testsupport/scratch_dir.h"
#include "records/record_file.h"
#include "platform/error.h"
#include "support/exchanger_network.h"
#include "support/piped_run.h"
#include "support/zarkpost_process.h"

namespace fs = std::filesystem;

namespace {

const std::string kSenderLines = "1\r\n100\r\n1\r\n0\r\n";

std::string Tagged(const std::string& prefix, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const SightingRecord r = TaggedSighting(prefix + "-" + std::to_string(i));
    bytes.append(r.bytes.data(), kRecordSize);
  }
  return bytes;
}

long long Millis(std::chrono::steady_clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// A door node with three peers: A sends it archives; A, B and C get its own
// sightings; B and C get what it passes on.
class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node_ = MakeTestNode(root_.File("door"), 1, 234, 56);
    a_ = TestNode{"", 1, 100, 1};
    b_ = TestNode{"", 1, 200, 2};
    c_ = TestNode{"", 1, 300, 3};
    WriteNodeList(node_, {&a_, &b_, &c_});
  }
  void Receive(const std::string& name, const std::string& records) {
    MakeReceivedArchive(node_.Inbound() + "/" + name, kSenderLines, records);
  }
  int Run(const ZarkpostStart& extra = {}) {
    ZarkpostStart how = extra;
    how.dir = node_.dir;
    if (how.program.empty() && std::getenv("ZARK_FAULTS_ZARKPOST")) how.program = std::getenv("ZARK_FAULTS_ZARKPOST");
    return WaitZarkpost(StartZarkpost(how));
  }
  Census Count() { return TakeCensus(node_.dir, node_.Netmail()); }
  // The tree less the run log's entry, which every failed run adds to.
  static std::set<std::string> WithoutRunLog(std::set<std::string> tree) {
    size_t logs = std::erase_if(tree, [](const std::string& e) { return e.rfind("ZARK.LOG ", 0) == 0; });
    EXPECT_EQ(logs, 1u) << "the failure's line in ZARK.LOG";
    return tree;
  }

  std::set<std::string> Tree() {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(node_.dir))
      names.insert(fs::relative(e.path(), node_.dir).string() + " " +
                   (e.is_regular_file() ? std::to_string(fs::file_size(e.path())) : ""));
    return names;
  }

  ScratchDir root_;
  TestNode node_, a_, b_, c_;
};

// How many received (R) and saved (D) sightings went wrong, counted over all.
struct Tally {
  int lost = 0, doubled = 0, unsent = 0, sentTwice = 0, unattached = 0;
  bool Clean() const { return lost + doubled + unsent + sentTwice + unattached == 0; }
};

// Received sightings: once in UFO.DAT, once passed on. Saved sightings: the
// ones in UFO.DAT are a run from the first, each once there and once on its
// way out; one not in UFO.DAT is nowhere. Every archive has one message per
// node it goes to: three for our own, two for a forward (not back to A).
Tally Check(const Census& c, const std::vector<int>& received, const std::vector<int>& saved) {
  Tally t;
  auto in = [](const std::map<std::string, int>& m, const std::string& k) {
    const auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
  };
  for (std::size_t r = 0; r < received.size(); ++r)
    for (int i = 0; i < received[r]; ++i) {
      const std::string tag = "R" + std::to_string(r) + "-" + std::to_string(i);
      const int here = in(c.database, tag), out = in(c.outgoing, tag);
      t.lost += here == 0;
      t.doubled += here > 1 ? here - 1 : 0;
      t.unsent += out == 0;
      t.sentTwice += out > 1 ? out - 1 : 0;
    }
  for (std::size_t r = 0; r < saved.size(); ++r) {
    bool gap = false;
    for (int i = 0; i < saved[r]; ++i) {
      const std::string tag = "D" + std::to_string(r) + "-" + std::to_string(i);
      const int here = in(c.database, tag), out = in(c.outgoing, tag);
      if (here == 0) {
        gap = true;
        t.unsent += out > 0 ? 0 : 0;
        t.lost += out > 0;  // on its way out but not here
        continue;
      }
      t.lost += gap;  // a later one is here, an earlier one is not
      gap = false;
      t.doubled += here > 1 ? here - 1 : 0;
      t.unsent += out == 0;
      t.sentTwice += out > 1 ? out - 1 : 0;
    }
  }
  for (const auto& [name, shapes] : c.archiveShapes) {
    const bool forward = !shapes.empty() && shapes[0][0] == 'R';
    const int want = forward ? 2 : 3;
    const int got = in(c.messages, name);
    t.unattached += got < want ? want - got : 0;
    t.sentTwice += got > want ? got - want : 0;
  }
  return t;
}

void Print(const char* what, int rounds, const Tally& t) {
  std::cout << what << ": rounds " << rounds << ", lost " << t.lost << ", doubled " << t.doubled << ", unsent "
            << t.unsent << ", sent twice " << t.sentTwice << ", archives left unattached " << t.unattached
            << std::endl;
}

// A door saving tagged sightings as fast as it can, until killed.
pid_t StartDoor(const std::string& dir, int round, int count) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  try {
    for (int i = 0; i < count; ++i) {
      SaveNewSighting(TaggedSighting("D" + std::to_string(round) + "-" + std::to_string(i)), dir);
      usleep(300);
    }
  } catch (...) {
    _exit(1);
  }
  _exit(0);
}

TEST_F(FaultsTest, TwoRunsStartedTogetherDoEverythingOnce) {
  std::vector<int> received, saved;
  for (int round = 0; round < 6; ++round) {
    Receive(std::to_string(10000000 + round) + ".UFO", Tagged("R" + std::to_string(round), 2000));
    received.push_back(2000);
    for (int i = 0; i < 50; ++i)
      SaveNewSighting(TaggedSighting("D" + std::to_string(round) + "-" + std::to_string(i)), node_.dir);
    saved.push_back(50);
    ZarkpostStart how;
    how.dir = node_.dir;
    if (std::getenv("ZARK_FAULTS_ZARKPOST")) how.program = std::getenv("ZARK_FAULTS_ZARKPOST");
    const pid_t first = StartZarkpost(how);
    const pid_t second = StartZarkpost(how);
    EXPECT_EQ(WaitZarkpost(first), 0);
    EXPECT_EQ(WaitZarkpost(second), 0);
  }
  const Tally t = Check(Count(), received, saved);
  Print("two runs at once", 6, t);
  EXPECT_TRUE(t.Clean());
  EXPECT_TRUE(fs::is_empty(node_.Inbound()));
}

TEST_F(FaultsTest, ASecondRunGivesUpAfterItsWaitTouchingNothing) {
  SaveNewSighting(TaggedSighting("MINE"), node_.dir);
  Receive("10000000.UFO", Tagged("R0", 3));
  const int held = open((node_.dir + "/ZARKPOST.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const auto before = Tree();
  const PipedResult r = RunPiped({"/usr/bin/env", "ZARKPOST_WAIT=1", ZARKPOST_PATH}, node_.dir, "");
  close(held);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.find("Device Timeout (error 24): another zarkpost run still holds ZARKPOST.LCK"), 0u) << r.err;
  EXPECT_EQ(r.out.find("DONE!"), std::string::npos);
  // Only the failure's line in the run log is new.
  EXPECT_EQ(WithoutRunLog(Tree()), before);
}

TEST_F(FaultsTest, KilledAnywhereThenRunAgainEverySightingOnce) {
  const char* roundsText = std::getenv("ZARK_KILL_ROUNDS");
  const int rounds = roundsText ? std::atoi(roundsText) : 14;
  const int perArchive = 3000;
  std::mt19937 random(std::random_device{}());
  std::vector<int> received, saved;
  long long span = 0;
  int killed = 0;
  for (int round = 0; round < rounds; ++round) {
    Receive(std::to_string(10000000 + round) + ".UFO", Tagged("R" + std::to_string(round), perArchive));
    received.push_back(perArchive);
    saved.push_back(300);
    const pid_t door = StartDoor(node_.dir, round, 300);
    usleep(2000);
    ZarkpostStart how;
    how.dir = node_.dir;
    if (std::getenv("ZARK_FAULTS_ZARKPOST")) how.program = std::getenv("ZARK_FAULTS_ZARKPOST");
    const auto start = std::chrono::steady_clock::now();
    const pid_t run = StartZarkpost(how);
    if (round == 0) {
      // The first round measures how long an undisturbed run takes.
      WaitZarkpost(run);
      span = std::max<long long>(Millis(std::chrono::steady_clock::now() - start), 5);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<long long>(0, span)(random)));
      kill(run, SIGKILL);
      if (WaitZarkpost(run) == -1) ++killed;
    }
    kill(door, SIGKILL);
    waitpid(door, nullptr, 0);
    // The rerun finishes what was left, then does its own work.
    for (int again = 0; again < 2 && !fs::is_empty(node_.Inbound()); ++again) Run(how);
  }
  EXPECT_EQ(Run(), 0);
  const Tally t = Check(Count(), received, saved);
  Print("kill -9 loop", rounds, t);
  std::cout << "runs killed mid-way: " << killed << " of " << rounds - 1 << " (an undisturbed run: " << span
            << " ms)" << std::endl;
  EXPECT_TRUE(t.Clean());
  EXPECT_TRUE(fs::is_empty(node_.Inbound()));
  EXPECT_FALSE(fs::exists(node_.dir + "/ZARKPOST.WRK"));
}

// A disk that fills up in the middle of a toss: nothing is appended twice
// once there is room again. On a small tmpfs when this test may mount one,
// otherwise with a file size limit, which fails writes the same way.
TEST_F(FaultsTest, DiskFullInTheMiddleOfAToss) {
  ScratchDir small;
  bool mounted = geteuid() == 0 && mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=6m") == 0;
  {
    TestNode n = MakeTestNode(small.File("door"), 1, 234, 56);
    WriteNodeList(n, {&b_});
    WriteWholeFile(n.dir + "/UFO.DAT", Tagged("OLD", 10000));  // about 2 MB
    MakeReceivedArchive(n.Inbound() + "/10000000.UFO", kSenderLines, Tagged("R0", 20000));  // 4 MB
    ZarkpostStart how;
    how.dir = n.dir;
    if (!mounted) how.fileSizeLimit = 3 << 20;
    EXPECT_EQ(WaitZarkpost(StartZarkpost(how)), 1);
    EXPECT_TRUE(fs::exists(n.Inbound() + "/10000000.UFO"));
    const auto partial = TakeCensus(n.dir, n.Netmail());
    EXPECT_LT(partial.database.size(), 10001u);  // it did stop part way
    if (mounted) {
      ASSERT_EQ(mount("tmpfs", small.path().c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0);
    }
    how.fileSizeLimit = 0;
    EXPECT_EQ(WaitZarkpost(StartZarkpost(how)), 0);
    const Census c = TakeCensus(n.dir, n.Netmail());
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(c.database.at("R0-" + std::to_string(i)), 1) << i;
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(c.outgoing.at("R0-" + std::to_string(i)), 1) << i;
    EXPECT_EQ(c.database.size(), 30000u);
    EXPECT_TRUE(fs::is_empty(n.Inbound()));
  }
  if (mounted) umount2(small.path().c_str(), MNT_DETACH);
  std::cout << "full disk: " << (mounted ? "a 6 MB tmpfs" : "a 3 MB file size limit") << std::endl;
}

// A save whose second append fails: the sighting is in neither file and the
// saver learns of it.
TEST_F(FaultsTest, DiskFullBetweenTheTwoAppendsOfASave) {
  WriteWholeFile(node_.dir + "/UFO.DAT", Tagged("OLD", 2));
  WriteWholeFile(node_.dir + "/UFO.TMP", Tagged("WAIT", 19));  // 3933 bytes: one more passes 4000
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4000, 4000};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      SaveNewSighting(TaggedSighting("NEW"), node_.dir);
    } catch (const DoorError& e) {
      _exit(e.number() == err::kDiskFull || e.number() == err::kDeviceIoError ? 3 : 4);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_EQ(ReadWholeFile(node_.dir + "/UFO.DAT"), Tagged("OLD", 2));
  EXPECT_EQ(ReadWholeFile(node_.dir + "/UFO.TMP"), Tagged("WAIT", 19));
  EXPECT_FALSE(fs::exists(node_.dir + "/UFO.PND"));
  // With room again, the next save goes to both.
  SaveNewSighting(TaggedSighting("NEW"), node_.dir);
  EXPECT_EQ(RecordCount(node_.dir + "/UFO.DAT"), 3);
  EXPECT_EQ(RecordCount(node_.dir + "/UFO.TMP"), 20);
}

TEST_F(FaultsTest, PlantedLinksAreRefusedNeverFollowed) {
  ScratchDir elsewhere;
  SaveNewSighting(TaggedSighting("MINE"), node_.dir);
  Receive("10000000.UFO", Tagged("R0", 3));
  fs::create_directory_symlink(elsewhere.path(), node_.dir + "/ZARKPOST.WRK");
  WriteWholeFile(node_.dir + "/ZARKPOST.LCK", "");  // the run lock is all it may touch
  const auto before = Tree();
  const ZarkpostOutput r = RunZarkpost(node_.dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ZARKPOST.WRK is not a folder of this user"), std::string::npos) << r.err;
  EXPECT_EQ(WithoutRunLog(Tree()), before);
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  EXPECT_EQ(ShapesOf(node_.dir + "/UFO.TMP"), std::vector<std::string>{"MINE"});

  // A link in place of one of its files.
  fs::remove(node_.dir + "/ZARKPOST.WRK");
  fs::create_directory(node_.dir + "/ZARKPOST.WRK");
  WriteWholeFile(elsewhere.File("secret"), "not records");
  fs::create_symlink(elsewhere.File("secret"), node_.dir + "/ZARKPOST.WRK/OUT.TMP");
  const ZarkpostOutput r2 = RunZarkpost(node_.dir);
  EXPECT_EQ(r2.status, 1);
  EXPECT_NE(r2.err.find("OUT.TMP is not a plain file"), std::string::npos) << r2.err;
  EXPECT_EQ(ReadWholeFile(elsewhere.File("secret")), "not records");
  EXPECT_EQ(ShapesOf(node_.dir + "/UFO.TMP"), std::vector<std::string>{"MINE"});
}

TEST_F(FaultsTest, ScratchFilesOfKilledRunsAreRemovedByTheNextRun) {
  fs::create_directory(node_.dir + "/ZARKPOST.WRK");
  const std::vector<std::string> scratch = {"ZARKPOST.WRK/.unzip-Ab12Cd",
                                            "ZARKPOST.WRK/OUT.ZIP.x1Y2z3",
                                            "ZARKPOST.WRK/INBOUND.JOB.new-q1w2e3",
                                            "12253742.UFO.a1B2c3",
                                            "UFODEL-Zz9Yy8",
                                            "UFO.PND.new-k3j4h5",
                                            "netmail/.zarkpost-p0o9i8",
                                            "ZARKPOST.IDS.new-Qw3rTy",
                                            "ZARKPOST.CNT.new-As4dFg",
                                            "K7Q00A1Z.UFO.Zx5cVb",
                                            "K7Q00A1Z.UFO.new-copy"};
  for (const auto& f : scratch) WriteWholeFile(node_.dir + "/" + f, std::string(1000, 'x'));
  WriteWholeFile(node_.dir + "/12253742.UFO.1", "not scratch");
  // A job's staged message is its step record's, not scratch.
  WriteWholeFile(node_.dir + "/netmail/.zarkpost-OUTBOUND.JOB.stage", "staged");
  const ZarkpostOutput r = RunZarkpost(node_.dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Removed 11 scratch file(s) of an interrupted run"), std::string::npos)
      << r.out;
  for (const auto& f : scratch) EXPECT_FALSE(fs::exists(node_.dir + "/" + f)) << f;
  EXPECT_TRUE(fs::exists(node_.dir + "/12253742.UFO.1"));
  EXPECT_TRUE(fs::exists(node_.dir + "/netmail/.zarkpost-OUTBOUND.JOB.stage"));
}

// Received netmail piling up to the top number never stops the exchange:
// past 32767 the lowest free numbers are taken.
TEST_F(FaultsTest, MessageNumbersGoOnPastTheTop) {
  SaveNewSighting(TaggedSighting("MINE"), node_.dir);
  for (const char* n : {"32766.msg", "2.msg", "4.msg"})
    WriteWholeFile(node_.Netmail() + "/" + n, "");
  const ZarkpostOutput r = RunZarkpost(node_.dir);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* n : {"32767.msg", "3.msg", "5.msg"})
    EXPECT_TRUE(fs::exists(node_.Netmail() + "/" + n)) << n;
  for (const char* n : {"32766.msg", "2.msg", "4.msg"}) fs::remove(node_.Netmail() + "/" + n);
  const Census c = Count();
  EXPECT_EQ(c.outgoing.at("MINE"), 1);
  EXPECT_EQ(c.messages.size(), 1u);
  EXPECT_EQ(c.messages.begin()->second, 3);
}

}  // namespace
