#include "kit/input/quiet_line.h"

#include <gtest/gtest.h>

#include "kit/input/input_wait.h"
#include "platform/clock.h"
#include "testsupport/call_test_setup.h"

namespace {

class QuietLineTest : public ::testing::Test {
 protected:
  void SetUp() override { port_ = SetUpTestCall(); }
  void TearDown() override {
    SetFakeWaitHook(nullptr);
    TearDownTestCall();
  }
  // The caller's side sends `bytes` at every wait until `until_ms` after the
  // start (for ever when negative).
  void TalkUntil(int64_t until_ms, const char* bytes) {
    const int64_t start = MonotonicMilliseconds();
    SetFakeWaitHook([this, start, until_ms, bytes] {
      if (until_ms < 0 || MonotonicMilliseconds() - start < until_ms) port_->Feed(bytes);
    });
  }
  RecordingPort* port_;
};

TEST_F(QuietLineTest, EndsOnceTheLineIsQuietOrAtTheLimit) {
  // A Zmodem session's last header, as rz sends it.
  const char* const kFin = "**\x18" "B0800000000022d\r\n";
  struct Case {
    int64_t talks_ms;  // how long the receiver goes on (-1: never stops)
    int64_t min_ms, max_ms;
  } cases[] = {
      {0, kQuietLineMs, kQuietLineMs},                                   // quiet from the start
      // Quiet for a while after the last bytes (the fake wait sleeps whole
      // spans, so the last bytes are seen up to one span late).
      {2500, 2500 + kQuietLineMs / 2, 2500 + 2 * kQuietLineMs},
      {-1, kQuietLineLimitMs, kQuietLineLimitMs + 100},                  // bounded
  };
  for (const auto& c : cases) {
    port_->Feed(kFin);  // already waiting when the program ends
    TalkUntil(c.talks_ms, kFin);
    const int64_t start = MonotonicMilliseconds();
    AwaitQuietLine();
    const int64_t took = MonotonicMilliseconds() - start;
    SetFakeWaitHook(nullptr);
    EXPECT_GE(took, c.min_ms) << c.talks_ms;
    EXPECT_LE(took, c.max_ms) << c.talks_ms;
    EXPECT_EQ(port_->CharsWaiting(), 0) << c.talks_ms;
  }
}

TEST_F(QuietLineTest, NothingWithoutACallersLine) {
  TearDownTestCall();
  TestCallOptions local;
  local.local_mode = true;
  SetUpTestCall(local);
  const int64_t start = MonotonicMilliseconds();
  AwaitQuietLine();
  EXPECT_EQ(MonotonicMilliseconds() - start, 0);
}

}  // namespace
