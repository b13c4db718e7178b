/*
 * Checks which layer of the port stack carries a transfer, then runs a real shell program through
 * the relay and compares the bytes on the line.
 */
#include "kit/input/program_relay.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/input/receiver_tail.h"
#include "kit/line/remote.h"
#include "kit/line/telnet_filter.h"
#include "kit/output/caller_charset.h"
#include "testsupport/call_test_setup.h"

namespace {

class ProgramRelayTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpTestCall(); }
  void TearDown() override { TearDownTestCall(); }
};

// A transfer goes out below the caller's character set and the receiver's
// tail, and through the telnet layer when there is one.
TEST_F(ProgramRelayTest, TheTransferTakesTheTelnetLayerNeverTheCharacterSet) {
  SerialPort* line = Port();
  InstallPort(std::make_unique<CharsetPort>(TakePort()));
  ArmReceiverTail();
  // With no telnet layer the search goes through both wrappers down to the line itself.
  EXPECT_EQ(TransferPort(), line);

  InstallPort(std::make_unique<TelnetPort>(TakePort()));
  SerialPort* telnet = Port();
  InstallPort(std::make_unique<CharsetPort>(TakePort()));
  InstallPort(std::make_unique<ReceiverTailPort>(TakePort()));
  // The search stops at the telnet layer, although more wrappers lie beneath it.
  EXPECT_EQ(TransferPort(), telnet);
}

TEST_F(ProgramRelayTest, ProgramBytesReachTheCallerThroughTheTelnetLayer) {
  RecordingPort* recording = SetUpTestCall();
  InstallPort(std::make_unique<CharsetPort>(std::make_unique<TelnetPort>(TakePort())));
  // The literal is split because C is a hex digit and would join the escape.
  recording->Feed("\xff\xff" "C");  // the caller's doubled 255, then C
  const RelayedRun run = RunRelayed({"/bin/sh", "-c", "head -c 2 | od -An -tx1; printf '\\377\\r\\n'"}, -1);
  EXPECT_TRUE(run.result.Succeeded());
  EXPECT_EQ(run.ending, RelayEnding::kProgramEnded);
  // The program reads ff 43, the pair undoubled; its own 255 goes out doubled and CR LF unchanged.
  EXPECT_EQ(recording->TakeSent(), " ff 43\n\xff\xff\r\n");
}

}  // namespace
