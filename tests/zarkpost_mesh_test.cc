// A network of twelve systems with cycles: ten with this exchanger in a ring
// with chords, and two with the old one hanging off the ring. Every sighting
// saved anywhere reaches every system exactly once, and the flood ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "exchanger/seen_by.h"
#include "platform/zip_archive.h"
#include "records/record_file.h"
#include "support/exchanger_network.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRing = 10;
constexpr int kOld = 2;

class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kRing + kOld; ++i)
      nodes_.push_back(MakeTestNode(root_.File("n" + std::to_string(i)), 1, 100 + i, i + 1));
    std::map<int, std::vector<int>> links;
    auto link = [&](int a, int b) {
      links[a].push_back(b);
      links[b].push_back(a);
    };
    for (int i = 0; i < kRing; ++i) link(i, (i + 1) % kRing);
    link(0, 5);
    link(2, 7);
    link(4, 8);
    link(3, kRing);      // old system 10 off node 3
    link(8, kRing + 1);  // old system 11 off node 8
    for (int i = 0; i < kRing + kOld; ++i) {
      std::vector<const TestNode*> peers;
      for (int p : links[i]) peers.push_back(&nodes_[p]);
      WriteNodeList(nodes_[i], peers);
    }
  }
  bool Old(int i) const { return i >= kRing; }
  // Runs every system and carries the mail until nothing moves any more.
  int Settle() {
    std::vector<TestNode*> all;
    for (auto& n : nodes_) all.push_back(&n);
    for (int round = 1; round <= 80; ++round) {
      for (int i = 0; i < kRing + kOld; ++i) {
        if (Old(i)) {
          RunOldStyleExchanger(nodes_[i]);
        } else {
          const ZarkpostOutput r = RunZarkpost(nodes_[i].dir);
          EXPECT_EQ(r.status, 0) << nodes_[i].Address() << ": " << r.err;
        }
      }
      const auto heldBack = HoldBack();
      CountSent();
      bool waiting = CarryNetmail(all) > 0;
      for (const auto& [from, to] : heldBack) fs::rename(to, from);
      waiting = waiting || !heldBack.empty();
      for (auto& n : nodes_) waiting = waiting || !fs::is_empty(n.Inbound());
      if (!waiting) return round;
    }
    ADD_FAILURE() << "the network never settles";
    return -1;
  }
  void ExpectEverywhereOnce(const std::vector<std::string>& tags) {
    for (auto& n : nodes_) {
      std::map<std::string, int> counts;
      for (const auto& s : ShapesOf(n.dir + "/UFO.DAT")) ++counts[s];
      std::map<std::string, int> want;
      for (const auto& t : tags) want[t] = 1;
      EXPECT_EQ(counts, want) << n.Address();
    }
  }
  // Before the mail is carried: every archive a system with this exchanger
  // sends, counted, and those sent to a system its own trail says has the
  // batch already. Ignoring the trail still brings every sighting once (the
  // batch id stops a second toss), so the traffic is what shows it.
  void CountSent() {
    for (int i = 0; i < kRing; ++i) {
      for (const auto& e : fs::directory_iterator(nodes_[i].Netmail())) {
        if (e.path().extension() != ".msg") continue;
        const StoredMessage m = ReadStoredMessage(e.path().string());
        if ((m.attribute & 0x10) == 0) continue;
        ScratchDir out;
        ZipExtractExpected(m.subject, {{kSeenByName, 4096}, {"UFO.TMP", 64u << 20}}, out.path());
        const BatchTrail trail = ParseSeenBy(ReadWholeFile(out.File(kSeenByName)));
        const std::string to = std::to_string(m.destZone) + ":" + std::to_string(m.destNet) + "/" +
                               std::to_string(m.destNode) + "." + std::to_string(m.destPoint);
        ++sent_[i];
        for (const auto& passed : trail.passed)
          if (AddressKey(passed) == to) ++sentPastTheTrail_[i];
      }
    }
  }
  // A slow link: the messages from one system to another stay where they
  // are until the other system has a sighting by another road, so that a
  // batch reaches it through systems on its trail that are its own links too.
  struct SlowLink {
    int from, to;
    std::string until;  // the sighting that must have arrived first
  };
  std::vector<std::pair<std::string, std::string>> HoldBack() {
    std::vector<std::pair<std::string, std::string>> moved;
    for (const SlowLink& link : slow_) {
      const TestNode& to = nodes_[link.to];
      const auto there = ShapesOf(to.dir + "/UFO.DAT");
      if (std::find(there.begin(), there.end(), link.until) != there.end()) continue;
      const std::string aside = root_.File("held");
      fs::create_directories(aside);
      for (const auto& e : fs::directory_iterator(nodes_[link.from].Netmail())) {
        if (e.path().extension() != ".msg") continue;
        const StoredMessage m = ReadStoredMessage(e.path().string());
        if (m.destNet != to.net || m.destNode != to.node) continue;
        const std::string target = aside + "/" + std::to_string(moved.size()) + ".held";
        fs::rename(e.path(), target);
        moved.emplace_back(e.path().string(), target);
      }
    }
    return moved;
  }
  void ExpectTheTrailKept() {
    std::string counts;
    for (int i = 0; i < kRing; ++i) {
      EXPECT_EQ(sentPastTheTrail_[i], 0) << nodes_[i].Address() << " sent " << sentPastTheTrail_[i]
                                         << " archive(s) to systems on the batch's trail";
      counts += " " + std::to_string(sent_[i]);
    }
    std::cout << "archives sent by the ten systems:" << counts << std::endl;
  }
  ScratchDir root_;
  std::vector<TestNode> nodes_;
  std::map<int, int> sent_, sentPastTheTrail_;
  std::vector<SlowLink> slow_;
};

TEST_F(MeshTest, EverySightingReachesEverySystemOnce) {
  std::vector<std::string> tags;
  for (int i = 0; i < kRing + kOld; ++i) {
    const std::string tag = "FROM-" + std::to_string(i);
    SaveNewSighting(TaggedSighting(tag), nodes_[i].dir);
    tags.push_back(tag);
  }
  // The chord 0-5 slow at first: node 5 gets node 0's batch through node 4,
  // with node 0 on the trail, and must not send it back to node 0.
  slow_ = {{0, 5, "FROM-0"}};
  const int rounds = Settle();
  slow_.clear();
  ExpectEverywhereOnce(tags);
  // A second wave while the first one's records are in place.
  for (int i : {1, 6, kRing + 1}) {
    const std::string tag = "AGAIN-" + std::to_string(i);
    SaveNewSighting(TaggedSighting(tag), nodes_[i].dir);
    tags.push_back(tag);
  }
  Settle();
  ExpectEverywhereOnce(tags);
  std::cout << "settled in " << rounds << " rounds" << std::endl;
  ExpectTheTrailKept();
  // The bounded record of batches seen exists on the new systems only.
  EXPECT_TRUE(fs::exists(nodes_[0].dir + "/ZARKPOST.IDS"));
}

}  // namespace
