/*
 * Feeds raw bytes to a recording line, reads them back through the armed tail port, and compares
 * the keys that survive and the bytes sent in answer.
 */
#include "kit/input/receiver_tail.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/line/remote.h"
#include "testsupport/call_test_setup.h"

namespace {

// What a prompt reads after `bytes` arrived while the tail is armed.
std::string KeysAfter(ReceiverTailPort& tail, RecordingPort& line, const std::string& bytes) {
  // Fed whole, so the first CharsWaiting pumps it as one chunk; "OO" split over two pumps would
  // pass as two keys.
  line.Feed(bytes);
  std::string keys;
  while (tail.CharsWaiting() > 0) keys += static_cast<char>(tail.ReadChar());
  return keys;
}

class ReceiverTailTest : public ::testing::Test {
 protected:
  void SetUp() override { line_ = SetUpTestCall(); }
  void TearDown() override { TearDownTestCall(); }
  RecordingPort* line_;
};

// The binary case must end on its last byte: after C nine bytes are counted, here five, the ZDLE
// pair as one, then three.
TEST_F(ReceiverTailTest, TheReceiversFramesAreDroppedAndItsKeysKept) {
  struct Case {
    const char* what;
    std::string arrives;
    std::string keys;  // what a prompt gets
    bool oo;           // the door answers with the sender's OO
  } cases[] = {
      {"rz's ZFIN",
       "**\x18"
       "B0800000000022d\r\x8a",
       "", true},
      {"ZFIN, LF plain, XON",
       "**\x18"
       "B0800000000022d\r\n\x11",
       "", true},
      {"ZRINIT then a key",
       "**\x18"
       "B0100000023be50\r\x8a\x11"
       "e",
       "e", false},
      {"binary header",
       std::string("*\x18"
                   "C\x04\x00\x00\x00\x00\x18"
                   "h\x01\x02\x03",
                   13),
       "", false},
      {"cancel", std::string(8, '\x18') + std::string(10, '\b'), "", false},
      {"OO", "OO", "", false},
      {"a lone O and plain keys", "Ob\r", "Ob\r", false},
      {"menu letters", "bd", "bd", false},
  };
  // The cases share one port and its recogniser, so each starts in the state the one before left.
  for (const auto& c : cases) {
    ReceiverTailPort* tail = ArmReceiverTail();
    ASSERT_NE(tail, nullptr);
    line_->TakeSent();
    EXPECT_EQ(KeysAfter(*tail, *line_, c.arrives), c.keys) << c.what;
    EXPECT_EQ(line_->TakeSent(), c.oo ? "OO" : "") << c.what;
  }
}

TEST_F(ReceiverTailTest, TheLineIsWrappedOnceAndCountsWhatArrives) {
  ReceiverTailPort* tail = ArmReceiverTail();
  EXPECT_TRUE(tail->Armed());
  // Armed once: the port is wrapped once, however often a transfer ends.
  EXPECT_EQ(ArmReceiverTail(), tail);
  EXPECT_EQ(Port(), tail);
  const std::string fin =
      "**\x18"
      "B0800000000022d\r\x8a";
  EXPECT_EQ(KeysAfter(*tail, *line_, fin), "");
  // All 20 bytes count though no key is left, because Pump adds to the count before it drops
  // frames.
  EXPECT_EQ(tail->Arrived(), fin.size());
}

}  // namespace
