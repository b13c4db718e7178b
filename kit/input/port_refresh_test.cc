/*
 * Drives the idle refresh through GetInput prompts, with hooks that close and reopen a recording
 * port instead of a real line. The hooks are plain functions, so they share their state through
 * globals that SetUp resets before each test. A test changes carrier or the open's answer to
 * choose how the refresh ends.
 */
#include "kit/input/port_refresh.h"

#include <gtest/gtest.h>

#include "dropfiles/caller_record.h"
#include "kit/input/input.h"
#include "kit/line/remote.h"
#include "kit/output/program_exit.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"
#include "testsupport/call_test_setup.h"

namespace {

// What the reopened line looks like to the refresh.
RecordingPort* line = nullptr;
int opens = 0;
bool carrier_after_reopen = true;
int answer_of_reopen = kFossilSignature;

void CloseLine() {
  if (line) line->Close();
}
int ReopenLine() {
  ++opens;
  if (line) line->SetCarrier(carrier_after_reopen);
  return answer_of_reopen;
}

class PortRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    line = SetUpTestCall();
    opens = 0;
    carrier_after_reopen = true;
    answer_of_reopen = kFossilSignature;
    SetPortRefreshForTest(CloseLine, ReopenLine);
  }
  void TearDown() override { TearDownTestCall(); }
};

TEST_F(PortRefreshTest, IdleWindowsRefreshTheLine) {
  // A 120-second prompt waits through both windows (50-55 and 110-115).
  GetInput(1, 120, 14, 1, 1, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(InputText, "-1");
  // Each refresh takes two seconds: two or three in each window.
  EXPECT_GE(opens, 4);
  // Two windows of two or three refreshes give 4 to 6.
  EXPECT_LE(opens, 6);
  EXPECT_EQ(line->CloseCount(), opens);
}

TEST_F(PortRefreshTest, NoRefreshForALocalCall) {
  TestCallOptions options;
  options.local_mode = true;
  // The new set-up returns another port, so the pointer and hooks are set again; 60 seconds would
  // cover the first window.
  line = SetUpTestCall(options);
  SetPortRefreshForTest(CloseLine, ReopenLine);
  GetInput(1, 60, 14, 1, 1, "", 0, 0, 0, 0, 1);
  EXPECT_EQ(opens, 0);
}

TEST_F(PortRefreshTest, NoCarrierAfterTheRefreshEndsTheCall) {
  carrier_after_reopen = false;
  EXPECT_THROW(GetInput(1, 120, 14, 1, 1, "", 0, 0, 0, 0, 1), ProgramEnded);
  // The first refresh already ends the call, so the second window is never reached.
  EXPECT_EQ(opens, 1);
  EXPECT_NE(LocalRow(10).find("Carrier lost ... Loading Test BBS"), std::string::npos) << LocalRow(10);
  EXPECT_EQ(line->Sent().find("Thank you"), std::string::npos);
}

TEST_F(PortRefreshTest, FossilWithoutAnAnswerEndsTheCall) {
  Call.FossilMode = 1;
  // Carrier stays up, so only the wrong answer can end this call, and the farewell still reaches
  // the line.
  answer_of_reopen = 0;
  EXPECT_THROW(GetInput(1, 120, 14, 1, 1, "", 0, 0, 0, 0, 1), ProgramEnded);
  EXPECT_NE(line->Sent().find("Fossil driver not initialized!"), std::string::npos);
  EXPECT_NE(line->Sent().find("Thank you for using"), std::string::npos);
}

}  // namespace
