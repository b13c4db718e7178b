/*
 * Checks the recording port through direct calls and through RemoteSend, which reaches the
 * installed port. Each test installs its own port and uninstalls it at the end, after which its
 * reference must not be used.
 */
#include "testsupport/recording_port.h"

#include <gtest/gtest.h>

TEST(RecordingPort, RecordsSendsAndHandsOutInput) {
  RecordingPort& port = InstallRecordingPort();
  RemoteSend("hello");
  port.SendChar('!');
  EXPECT_EQ(port.TakeSent(), "hello!");
  EXPECT_EQ(port.TakeSent(), "");
  EXPECT_EQ(port.Sent(), "hello!");

  port.Feed("ab");
  EXPECT_EQ(port.CharsWaiting(), 2);
  EXPECT_EQ(port.ReadChar(), 'a');
  EXPECT_EQ(port.ReadChar(), 'b');
  EXPECT_EQ(port.ReadChar(), 0);  // nothing waiting: 0 at once
  // Input is held as unsigned char, so this byte reads as 255 and not as a negative number.
  port.Feed("\xff");
  EXPECT_EQ(port.ReadChar(), 255);
  port.Feed("xyz");
  port.EmptyReceiveBuffer();
  EXPECT_EQ(port.CharsWaiting(), 0);
  EXPECT_EQ(port.EmptyCount(), 1);
  InstallPort(nullptr);
}

TEST(RecordingPort, SendingStopsWhenTheCarrierDrops) {
  RecordingPort& port = InstallRecordingPort();
  port.DropCarrierAfter(3);
  EXPECT_FALSE(port.CarrierLost());
  port.SendString("abcdef");
  EXPECT_EQ(port.Sent(), "abc");
  EXPECT_TRUE(port.CarrierLost());
  port.SendString("more");
  EXPECT_EQ(port.Sent(), "abc");
  // The drop disarmed itself when it fired, so restoring the carrier is enough.
  port.SetCarrier(true);
  port.SendString("back");
  EXPECT_EQ(port.Sent(), "abcback");
  InstallPort(nullptr);
}
