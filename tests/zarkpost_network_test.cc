// Sightings spreading through a small network of door directories, each run
// with the real zarkpost, carried between them by a stand-in mailer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "records/record_file.h"
#include "support/exchanger_network.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class ZarkpostNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A - B - C in a line, and D a point of B.
    a_ = MakeTestNode(root_.File("a"), 1, 100, 1);
    b_ = MakeTestNode(root_.File("b"), 1, 200, 2);
    c_ = MakeTestNode(root_.File("c"), 1, 300, 3);
    d_ = MakeTestNode(root_.File("d"), 1, 200, 2, 5);
    WriteNodeList(a_, {&b_});
    WriteNodeList(b_, {&a_, &c_, &d_});
    WriteNodeList(c_, {&b_});
    WriteNodeList(d_, {&b_});
  }
  std::vector<TestNode*> All() { return {&a_, &b_, &c_, &d_}; }
  void RunAll() {
    for (TestNode* n : All()) {
      const ZarkpostOutput r = RunZarkpost(n->dir);
      ASSERT_EQ(r.status, 0) << n->Address() << ": " << r.err << r.out;
    }
  }
  // Runs and carries until nothing moves any more; gives the rounds it took.
  int Settle() {
    for (int round = 1; round <= 10; ++round) {
      RunAll();
      if (CarryNetmail(All()) == 0) return round;
    }
    ADD_FAILURE() << "the network never settles";
    return -1;
  }
  static std::map<std::string, int> Counts(const TestNode& n) {
    std::map<std::string, int> counts;
    for (const auto& s : ShapesOf(n.dir + "/UFO.DAT")) ++counts[s];
    return counts;
  }
  ScratchDir root_;
  TestNode a_, b_, c_, d_;
};

TEST_F(ZarkpostNetworkTest, ASightingReachesEveryNodeOnceAndNeverReturns) {
  SaveNewSighting(TaggedSighting("FROM-A"), a_.dir);
  ASSERT_EQ(RunZarkpost(a_.dir).status, 0);
  EXPECT_EQ(CarryNetmail(All()), 1);  // to B only
  const ZarkpostOutput b = RunZarkpost(b_.dir);
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_NE(b.out.find(" Tossing Sighting #  1 into main Database."), std::string::npos) << b.out;
  // B passes it to C and to its point D, not back to A: message 2 would have been A's.
  EXPECT_EQ(b.out.find("Writing NetMsg # 2\n"), std::string::npos) << b.out;
  EXPECT_NE(b.out.find("Writing NetMsg # 3\n"), std::string::npos) << b.out;
  EXPECT_NE(b.out.find("Writing NetMsg # 4\n"), std::string::npos) << b.out;
  EXPECT_EQ(CarryNetmail(All()), 2);
  Settle();
  for (TestNode* n : All()) {
    EXPECT_EQ(Counts(*n), (std::map<std::string, int>{{"FROM-A", 1}})) << n->Address();
    EXPECT_TRUE(fs::is_empty(n->Inbound())) << n->Address();
    EXPECT_TRUE(fs::is_empty(n->Netmail())) << n->Address();
  }
}

TEST_F(ZarkpostNetworkTest, SightingsFromEveryEndMeet) {
  SaveNewSighting(TaggedSighting("FROM-A"), a_.dir);
  SaveNewSighting(TaggedSighting("FROM-C1"), c_.dir);
  SaveNewSighting(TaggedSighting("FROM-C2"), c_.dir);
  SaveNewSighting(TaggedSighting("FROM-D"), d_.dir);
  Settle();
  // One run tosses one archive; new ones may wait. Later runs take them.
  SaveNewSighting(TaggedSighting("FROM-B"), b_.dir);
  Settle();
  const std::map<std::string, int> everything = {
      {"FROM-A", 1}, {"FROM-B", 1}, {"FROM-C1", 1}, {"FROM-C2", 1}, {"FROM-D", 1}};
  for (TestNode* n : All()) {
    EXPECT_EQ(Counts(*n), everything) << n->Address();
    EXPECT_TRUE(fs::is_empty(n->Inbound())) << n->Address();
  }
}

TEST_F(ZarkpostNetworkTest, PointsAreAddressedThroughTheirControlLines) {
  SaveNewSighting(TaggedSighting("FROM-D"), d_.dir);
  ASSERT_EQ(RunZarkpost(d_.dir).status, 0);
  const StoredMessage m = ReadStoredMessage(d_.Netmail() + "/2.msg");
  EXPECT_NE(m.text.find("\x01" "FMPT 5\r\n"), std::string::npos);
  EXPECT_EQ(m.text.find("\x01" "TOPT"), std::string::npos);
  EXPECT_EQ(m.subject.rfind(d_.dir + "/", 0), 0u);
}

}  // namespace
