// Two callers on two nodes take the listing at the same moment: each call
// builds its UFO.$$$ and DATA.ZIP in its own folder, so one caller's clean-up
// never deletes what the other is about to receive.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/call_harness.h"
#include "support/feature_call.h"

namespace {

// A caller on `node` of a door directory shared with the other node.
std::unique_ptr<CallHarness> CallerOnNode(const ScratchDirectory& dir, int node) {
  const std::string folder = "N" + std::to_string(node);
  std::filesystem::create_directory(dir.Path() + "/" + folder);
  dir.Write(folder + "/DOOR.SYS", TestDoorSys(true, node));
  dir.Write(folder + ".CFG", folder + "/DOOR.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
  CallOptions options;
  options.args = {folder + ".CFG"};
  options.directory = dir.Path();
  options.line = CallerLine::kUart;
  options.rows = 24;
  return std::make_unique<CallHarness>(options);
}

// Waits for `text` in what the caller received after `mark`, and moves the
// mark past it.
bool WaitSent(CallHarness& call, const std::string& text, std::size_t& mark) {
  std::size_t at = std::string::npos;
  const bool seen = call.WaitFor(
      [&] { return (at = call.Caller().Received().find(text, mark)) != std::string::npos; }, 20000);
  if (seen) mark = at + text.size();
  return seen;
}

}  // namespace

TEST(ListingNodesTest, EachNodeKeepsItsOwnListingAndArchive) {
  ScratchDirectory dir;
  dir.CopySample();
  dir.Write("UFO.DAT", RecordFile(NumberedRecords(5)));
  std::unique_ptr<CallHarness> one = CallerOnNode(dir, 1);
  std::unique_ptr<CallHarness> two = CallerOnNode(dir, 2);
  std::size_t mark_one = 0, mark_two = 0;
  for (auto [call, mark] : {std::pair{one.get(), &mark_one}, std::pair{two.get(), &mark_two}}) {
    ASSERT_TRUE(call->Started()) << call->StartError();
    ASSERT_TRUE(WaitSent(*call, ") to Continue", *mark)) << call->Caller().Text();
    call->TypeCaller("\r");
    ASSERT_TRUE(WaitSent(*call, "Node Number :", *mark)) << call->Caller().Text();
    call->Pump(100);
    call->TypeCaller("F");
    ASSERT_TRUE(WaitSent(*call, " Download the Database : ", *mark));
    call->TypeCaller("y");
    ASSERT_TRUE(WaitSent(*call, " Selection.... ", *mark)) << call->Caller().Text();
  }
  const std::string node1 = dir.Path() + "/LISTING/NODE1", node2 = dir.Path() + "/LISTING/NODE2";
  ASSERT_TRUE(std::filesystem::exists(node1 + "/DATA.ZIP"));
  ASSERT_TRUE(std::filesystem::exists(node2 + "/DATA.ZIP"));

  // Node 1 gives up: its own files go, node 2's stay for its transfer.
  one->TypeCaller("k");
  ASSERT_TRUE(WaitSent(*one, " Download complete...", mark_one));
  ASSERT_TRUE(WaitSent(*one, "Node Number :", mark_one));
  EXPECT_FALSE(std::filesystem::exists(node1 + "/DATA.ZIP"));
  EXPECT_FALSE(std::filesystem::exists(node1 + "/UFO.$$$"));
  EXPECT_TRUE(std::filesystem::exists(node2 + "/DATA.ZIP"));
  EXPECT_TRUE(std::filesystem::exists(node2 + "/UFO.$$$"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/DATA.ZIP"));

  two->TypeCaller("\r");
  ASSERT_TRUE(WaitSent(*two, "Node Number :", mark_two));
  EXPECT_TRUE(std::filesystem::exists(node2 + "/DATA.ZIP"));
  EXPECT_FALSE(std::filesystem::exists(node2 + "/UFO.$$$"));
}
