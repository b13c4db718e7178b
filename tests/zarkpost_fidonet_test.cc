// Our netmail carried by real FidoNet software over loopback: a *.MSG tosser
// exports the file-attach messages and a binkp mailer delivers message and
// archive to the other node, whose exchanger then tosses the sightings.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "records/record_file.h"
#include "support/exchanger_network.h"
#include "support/fidonet_system.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct Programs {
  std::string crashmail = InstalledProgram("crashmail");
  std::string binkd = InstalledProgram("binkd");
  std::string timeout = InstalledProgram("timeout");
  bool Missing() const { return crashmail.empty() || binkd.empty(); }
};

#define SKIP_WITHOUT_FIDONET_SOFTWARE(programs)                                                  \
  if ((programs).Missing())                                                                      \
  GTEST_SKIP() << "crashmail and binkd are not installed (scripts/deps.sh installs them): "     \
                  "the run over real FidoNet software is skipped"

TEST(ZarkpostFidonetTest, CrashmailAndBinkdCarryOurSightings) {
  const Programs programs;
  SKIP_WITHOUT_FIDONET_SOFTWARE(programs);
  ScratchDir root;
  const int port1 = FreeLoopbackPort();
  const int port2 = FreeLoopbackPort({port1});
  FidoSystem one = MakeFidoSystem(root.File("node1"), 1, port1);
  FidoSystem two = MakeFidoSystem(root.File("node2"), 2, port2);
  ConfigureFido(one, {&two});
  ConfigureFido(two, {&one});
  WriteNodeList(one.door, {&two.door});
  WriteNodeList(two.door, {&one.door});
  const std::string log = root.File("programs.log");

  SaveNewSighting(TaggedSighting("OVER-BINKP"), one.door.dir);
  SaveNewSighting(TaggedSighting("SECOND"), one.door.dir);
  const ZarkpostOutput packed = RunZarkpost(one.door.dir);
  ASSERT_EQ(packed.status, 0) << packed.err;
  ASSERT_TRUE(fs::exists(one.door.Netmail() + "/2.msg"));

  ASSERT_EQ(RunLogged({programs.crashmail, "SETTINGS", one.Prefs(), "SCAN"}, log), 0) << ReadWholeFile(log);
  EXPECT_FALSE(fs::exists(one.door.Netmail() + "/2.msg")) << "the tosser did not export our message\n"
                                                          << ReadWholeFile(one.root + "/log/crashmail.log");

  BinkdServer server(programs.binkd, two, log);
  ASSERT_TRUE(server.WaitListening()) << ReadWholeFile(log);

  ASSERT_EQ(RunLogged({programs.timeout, "60", programs.binkd, "-p", one.Binkd()}, log), 0) << ReadWholeFile(log);
  ASSERT_EQ(RunLogged({programs.crashmail, "SETTINGS", two.Prefs(), "TOSS"}, log), 0) << ReadWholeFile(log);

  const ZarkpostOutput tossed = RunZarkpost(two.door.dir);
  ASSERT_EQ(tossed.status, 0) << tossed.err << tossed.out;
  EXPECT_NE(tossed.out.find(" Tossing Sighting #  2 into main Database."), std::string::npos) << tossed.out;
  EXPECT_EQ(ShapesOf(two.door.dir + "/UFO.DAT"), (std::vector<std::string>{"OVER-BINKP", "SECOND"}))
      << ReadWholeFile(one.root + "/log/binkd.log") << ReadWholeFile(two.root + "/log/binkd.log");
}

// Regular files in a folder (not its sub-folders).
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  return names;
}

std::string Logs(const FidoSystem& s) {
  return "--- " + s.Address() + " crashmail\n" + ReadWholeFile(s.root + "/log/crashmail.log") + "--- " +
         s.Address() + " binkd\n" + ReadWholeFile(s.root + "/log/binkd.log");
}

// Systems linked as `links` says (node.dat in the order given), each running
// the README's event (toss, zarkpost, scan, call) against its own mailer:
// a system with two links sends every archive to two nodes through one
// outbound.
class FidonetNetworkTest : public ::testing::Test {
 protected:
  void Build(int count, const std::vector<std::pair<int, int>>& links) {
    std::vector<int> ports;
    for (int i = 0; i < count; ++i) {
      ports.push_back(FreeLoopbackPort(ports));
      systems_.push_back(MakeFidoSystem(root_.File("node" + std::to_string(i + 1)), i + 1, ports.back()));
      systems_.back().clockAhead = synchronized_ ? 0 : 600 * i;
    }
    std::vector<std::vector<int>> peers(count);
    for (const auto& [a, b] : links) {
      peers[a].push_back(b);
      peers[b].push_back(a);
    }
    for (int i = 0; i < count; ++i) {
      std::vector<const FidoSystem*> fido;
      std::vector<const TestNode*> doors;
      for (int p : peers[i]) {
        fido.push_back(&systems_[p]);
        doors.push_back(&systems_[p].door);
      }
      ConfigureFido(systems_[i], fido);
      WriteNodeList(systems_[i].door, doors);
    }
    servers_.resize(count);
    for (int i = 0; i < count; ++i) StartServer(i);
  }
  void StartServer(int i) {
    servers_[i] = std::make_unique<BinkdServer>(programs_.binkd, systems_[i], log_);
    ASSERT_TRUE(servers_[i]->WaitListening()) << ReadWholeFile(log_);
  }
  void StopServer(int i) { servers_[i].reset(); }

  // The scheduled event of one system, in the README's order; a system
  // in `oldStyle_` runs the old exchanger instead.
  void Event(const FidoSystem& s) {
    Toss(s);
    if (oldStyle_.count(s.door.node)) {
      RunOldStyleExchanger(s.door);
    } else {
      ASSERT_EQ(RunSystemZarkpost(s, log_), 0) << s.Address() << ": " << ReadWholeFile(log_);
    }
    Scan(s);
    Call(s);
  }
  void Toss(const FidoSystem& s) {
    ASSERT_EQ(RunLogged({programs_.crashmail, "SETTINGS", s.Prefs(), "TOSS"}, log_), 0) << ReadWholeFile(log_);
  }
  void Scan(const FidoSystem& s) {
    ASSERT_EQ(RunLogged({programs_.crashmail, "SETTINGS", s.Prefs(), "SCAN"}, log_), 0) << ReadWholeFile(log_);
  }
  void Call(const FidoSystem& s) {
    ASSERT_EQ(RunLogged({programs_.timeout, "60", programs_.binkd, "-p", s.Binkd()}, log_), 0)
        << ReadWholeFile(log_);
  }
  std::set<int> oldStyle_;

  // Nothing waits anywhere: no archive or packet received and not yet
  // tossed, nothing in an outbound, no unfinished exchanger work.
  bool Quiet() const {
    for (const FidoSystem& s : systems_)
      if (!FilesIn(s.door.Inbound()).empty() || !FilesIn(s.Outbound()).empty() ||
          fs::exists(s.door.dir + "/ZARKPOST.WRK"))
        return false;
    return true;
  }

  // Runs every system's event, round after round, until all is quiet.
  int Settle() {
    for (int round = 1; round <= 12; ++round) {
      for (const FidoSystem& s : systems_) {
        Event(s);
        if (HasFatalFailure()) return -1;
      }
      if (Quiet()) return round;
    }
    ADD_FAILURE() << "the network never goes quiet\n" << AllLogs();
    return -1;
  }

  std::vector<std::string> SaveOneEach() {
    std::vector<std::string> tags;
    for (const FidoSystem& s : systems_) {
      const std::string tag = "FROM-" + std::to_string(s.door.node);
      SaveNewSighting(TaggedSighting(tag), s.door.dir);
      tags.push_back(tag);
    }
    return tags;
  }

  void ExpectEverywhereOnce(const std::vector<std::string>& tags) {
    std::map<std::string, int> want;
    for (const auto& t : tags) want[t] = 1;
    for (const FidoSystem& s : systems_) {
      std::map<std::string, int> counts;
      for (const auto& shape : ShapesOf(s.door.dir + "/UFO.DAT")) ++counts[shape];
      EXPECT_EQ(counts, want) << s.Address() << "\n" << AllLogs();
      EXPECT_FALSE(fs::exists(s.door.Inbound() + "/bad")) << s.Address();
    }
  }

  std::string AllLogs() const {
    std::string text;
    for (const FidoSystem& s : systems_) text += Logs(s);
    return text;
  }

  // Every system's clock the same: events that start in the same second.
  bool synchronized_ = false;
  Programs programs_;
  ScratchDir root_;
  std::string log_ = root_.File("programs.log");
  std::vector<FidoSystem> systems_;
  std::vector<std::unique_ptr<BinkdServer>> servers_;
};

// A ring: every system links to the two others.
TEST_F(FidonetNetworkTest, InARingEverySightingReachesEverySystemOnceAndTheRingGoesQuiet) {
  SKIP_WITHOUT_FIDONET_SOFTWARE(programs_);
  Build(3, {{0, 1}, {1, 2}, {2, 0}});
  if (HasFatalFailure()) return;
  std::vector<std::string> tags = SaveOneEach();
  const int rounds = Settle();
  ASSERT_GT(rounds, 0);
  ExpectEverywhereOnce(tags);
  // A second wave at one system while the first one's records are in place.
  SaveNewSighting(TaggedSighting("AGAIN-2"), systems_[1].door.dir);
  tags.push_back("AGAIN-2");
  ASSERT_GT(Settle(), 0);
  ExpectEverywhereOnce(tags);
  std::cout << "the ring went quiet after " << rounds << " rounds" << std::endl;
}

// A hub with two leaves, one of them not answering when the hub first calls:
// the archive for it must still be there when it answers again, although the
// other leaf has been sent its archive meanwhile. No other road leads there.
TEST_F(FidonetNetworkTest, ALinkDownAtTheFirstCallGetsItsArchiveLater) {
  SKIP_WITHOUT_FIDONET_SOFTWARE(programs_);
  Build(3, {{0, 1}, {0, 2}});
  if (HasFatalFailure()) return;
  const std::vector<std::string> tags = SaveOneEach();
  StopServer(2);
  Event(systems_[0]);
  if (HasFatalFailure()) return;
  StartServer(2);
  ASSERT_GT(Settle(), 0);
  ExpectEverywhereOnce(tags);
}

// Two systems whose events start in the same second pack equal-sized
// batches for a common neighbour: both arrive there. Names from the clock
// were the same, and so were CrashMail's copies' times, so the neighbour's
// binkd took the second for a file it had and discarded it.
TEST_F(FidonetNetworkTest, TwoSystemsPackingInTheSameSecondBothReachTheirCommonNeighbour) {
  SKIP_WITHOUT_FIDONET_SOFTWARE(programs_);
  synchronized_ = true;
  Build(3, {{0, 2}, {1, 2}});
  if (HasFatalFailure()) return;
  std::vector<std::string> tags;
  int equalSizes = 0;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    for (int i : {0, 1}) {
      tags.push_back("SAME-" + std::to_string(round) + "-" + std::to_string(i));
      SaveNewSighting(TaggedSighting(tags.back()), systems_[i].door.dir);
    }
    // Both events at once: zarkpost, then SCAN, then the call.
    int status[2] = {-1, -1};
    {
      std::thread a([&] { status[0] = RunSystemZarkpost(systems_[0], log_); });
      std::thread b([&] { status[1] = RunSystemZarkpost(systems_[1], log_); });
      a.join();
      b.join();
    }
    ASSERT_EQ(status[0], 0) << ReadWholeFile(log_);
    ASSERT_EQ(status[1], 0) << ReadWholeFile(log_);
    std::vector<std::uintmax_t> sizes;
    for (int i : {0, 1})
      for (const auto& name : FilesIn(systems_[i].door.dir))
        if (name.ends_with(".UFO"))
          sizes.push_back(fs::file_size(systems_[i].door.dir + "/" + name));
    if (sizes.size() == 2 && sizes[0] == sizes[1]) ++equalSizes;
    {
      std::thread a([&] { Scan(systems_[0]); });
      std::thread b([&] { Scan(systems_[1]); });
      a.join();
      b.join();
    }
    Call(systems_[0]);
    Call(systems_[1]);
    Event(systems_[2]);
    if (HasFatalFailure()) return;
    std::map<std::string, int> counts;
    for (const auto& shape : ShapesOf(systems_[2].door.dir + "/UFO.DAT")) ++counts[shape];
    for (int i : {0, 1})
      EXPECT_EQ(counts[tags[tags.size() - 2 + static_cast<std::size_t>(i)]], 1)
          << "round " << round << "\n"
          << AllLogs();
    for (int i : {0, 1})
      for (const auto& name : FilesIn(systems_[i].door.dir))
        if (name.ends_with(".UFO")) fs::remove(systems_[i].door.dir + "/" + name);
  }
  ASSERT_GT(Settle(), 0);
  ExpectEverywhereOnce(tags);
  std::cout << "equal-sized archives in " << equalSizes << " of " << kRounds << " rounds"
            << std::endl;
}

// A run killed right after it wrote the message for an old-style peer, then
// the README's SCAN (which exports and deletes that message), then a rerun:
// the peer, which tosses whatever arrives, gets the sightings once.
TEST_F(FidonetNetworkTest, AKilledRunsMessageTakenByScanIsNotWrittenAgain) {
  SKIP_WITHOUT_FIDONET_SOFTWARE(programs_);
  if (PreloadFaults({}).empty()) GTEST_SKIP() << "the file-system fault library is not built";
  oldStyle_ = {2};             // node 2, systems_[1]
  Build(3, {{0, 1}, {0, 2}});  // node.dat of node 1: node 2 (old), then node 3
  if (HasFatalFailure()) return;
  SaveNewSighting(TaggedSighting("ONCE"), systems_[0].door.dir);
  EXPECT_EQ(RunSystemZarkpostWith(systems_[0], log_, PreloadFaults({"ZARK_KILL_AFTER_MESSAGE=1"})),
            -1)
      << "the run was to be killed after its first message\n"
      << ReadWholeFile(log_);
  ASSERT_TRUE(fs::exists(systems_[0].door.Netmail() + "/2.msg"))
      << "the message for the old-style peer";
  Scan(systems_[0]);
  Call(systems_[0]);
  Event(systems_[1]);
  if (HasFatalFailure()) return;
  ASSERT_GT(Settle(), 0);
  ExpectEverywhereOnce({"ONCE"});
  for (const FidoSystem& s : systems_)
    EXPECT_TRUE(FilesIn(s.door.Inbound()).empty()) << s.Address() << " has something left to toss";
}

// Five batches wait at one system, each also arrived a second time by
// another road: one run tosses the five and deletes the five copies.
TEST_F(FidonetNetworkTest, FiveArchivesWaitingAreAllTossedInOneRun) {
  SKIP_WITHOUT_FIDONET_SOFTWARE(programs_);
  Build(3, {{0, 1}, {0, 2}, {1, 2}});
  if (HasFatalFailure()) return;
  std::vector<std::string> tags;
  for (int k = 0; k < 5; ++k) {
    tags.push_back("WAIT-" + std::to_string(k));
    SaveNewSighting(TaggedSighting(tags.back()), systems_[0].door.dir);
    Event(systems_[0]);
    if (HasFatalFailure()) return;
  }
  Event(systems_[1]);  // tosses the five, passes them on to node 3
  if (HasFatalFailure()) return;
  const FidoSystem& c = systems_[2];
  Toss(c);
  int waiting = 0;
  for (const auto& name : FilesIn(c.door.Inbound()))
    waiting += name.find(".UFO") != std::string::npos;
  EXPECT_EQ(waiting, 10) << AllLogs();
  const ZarkpostOutput r = RunZarkpost(c.door.dir);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  std::size_t copies = 0;
  for (std::size_t at = r.out.find("(its sightings were tossed before)"); at != std::string::npos;
       at = r.out.find("(its sightings were tossed before)", at + 1))
    ++copies;
  EXPECT_EQ(copies, 5u) << r.out;
  std::map<std::string, int> counts, want;
  for (const auto& shape : ShapesOf(c.door.dir + "/UFO.DAT")) ++counts[shape];
  for (const auto& t : tags) want[t] = 1;
  EXPECT_EQ(counts, want) << r.out;
  for (const auto& name : FilesIn(c.door.Inbound()))
    EXPECT_EQ(name.find(".UFO"), std::string::npos) << name;
}

}  // namespace
