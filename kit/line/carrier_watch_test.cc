/*
 * Sends real signals to the test process and checks which of the raised, pending and wake states
 * follow. The watch is state of the whole process, so the fixture clears it before and after each
 * test. The handlers must be in place first, or raise would end the test run.
 */
#include "kit/line/carrier_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

class CarrierWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCarrierSignals();
    DisarmCarrierWatch();
  }
  void TearDown() override { DisarmCarrierWatch(); }
};

bool WakeReadable() {
  pollfd p{CarrierWakeDescriptor(), POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST_F(CarrierWatchTest, HangUpAndTerminateOnlyRaiseTheFlag) {
  for (int signo : {SIGHUP, SIGTERM}) {
    // Empties the wake pipe too; the byte left by SIGHUP would otherwise pass for one from
    // SIGTERM.
    ClearCarrierLoss();
    ArmCarrierWatch();
    EXPECT_FALSE(CarrierLossPending());
    EXPECT_FALSE(WakeReadable());
    raise(signo);  // the process lives on
    EXPECT_TRUE(CarrierLossRaised()) << signo;
    EXPECT_TRUE(CarrierLossPending()) << signo;
    EXPECT_EQ(CarrierLossSignal(), signo);
    EXPECT_TRUE(WakeReadable()) << "a poll on the line must wake for it";
    ClearCarrierLoss();
    EXPECT_FALSE(WakeReadable());
  }
}

TEST_F(CarrierWatchTest, PendingOnlyWhileArmedAndNotSuspended) {
  // Raised before arming on purpose: arming must not forget a loss that is already known.
  RaiseCarrierLoss();
  EXPECT_TRUE(CarrierLossRaised());
  EXPECT_FALSE(CarrierLossPending()) << "not armed yet";
  ArmCarrierWatch();
  EXPECT_TRUE(CarrierLossPending());
  SuspendCarrierWatch();
  EXPECT_TRUE(CarrierWatchSuspended());
  EXPECT_FALSE(CarrierLossPending());
  ResumeCarrierWatch();
  EXPECT_TRUE(CarrierLossPending()) << "a loss while suspended is kept";
}

TEST_F(CarrierWatchTest, HangUpDuringSuspensionArrivesOnResume) {
  ArmCarrierWatch();
  SuspendCarrierWatch();
  raise(SIGHUP);
  EXPECT_FALSE(CarrierLossPending());
  ResumeCarrierWatch();
  EXPECT_TRUE(CarrierLossPending());
}

TEST_F(CarrierWatchTest, BrokenPipeIsAnErrorReturnNotDeath) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With no reader left, a write fails with EPIPE; under the default SIGPIPE action it would kill
  // the process.
  close(fds[0]);
  errno = 0;
  EXPECT_EQ(write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(fds[1]);
}

}  // namespace
