// A network of twelve systems with cycles: ten with this exchanger in a ring
// with chords, and two with the old one hanging off the ring. Every sighting
// saved anywhere reaches every system exactly once, and the flood ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "testsupport/scratch_dir.h"
#include "records/record_file.h"
#include "support/exchanger_network.h"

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
      bool waiting = CarryNetmail(all) > 0;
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
  ScratchDir root_;
  std::vector<TestNode> nodes_;
};

TEST_F(MeshTest, EverySightingReachesEverySystemOnce) {
  std::vector<std::string> tags;
  for (int i = 0; i < kRing + kOld; ++i) {
    const std::string tag = "FROM-" + std::to_string(i);
    SaveNewSighting(TaggedSighting(tag), nodes_[i].dir);
    tags.push_back(tag);
  }
  const int rounds = Settle();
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
  // The bounded record of batches seen exists on the new systems only.
  EXPECT_TRUE(fs::exists(nodes_[0].dir + "/ZARKPOST.IDS"));
}

}  // namespace
