/*
 * Opens COM3 on a pseudo-terminal and watches it from both ends: the test writes, reads and hangs
 * up on the master while the port under test works on the slave. SetUp points ZARK_COM3 at the
 * slave, and OpenSerialPort then installs the port that Port() returns. Output is gathered, so a
 * case flushes, closes or reaches a bound before it looks for bytes on the master. Cases about a
 * lost line arm the carrier watch first and then ask both the port and the watch.
 */
#include "kit/line/uart_port.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"
#include "platform/error.h"

namespace {

// Waits up to wait_ms for the first bytes and then only 50 ms for each further piece, so it
// returns soon after the sender pauses. A timeout, a hang-up or a failed read ends it with what
// has come so far, and "" means that nothing came.
std::string ReadAvailable(int fd, int wait_ms = 500) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0 || !(p.revents & POLLIN)) return out;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return out;
    out.append(buffer, static_cast<size_t>(n));
    wait_ms = 50;
  }
}

// A pty standing in for COM3: the test holds the master (the modem side) and
// keeps the slave open, as a BBS keeps its line.
class UartPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slave_name_ = name;
    // The port opens the slave by name and gets a descriptor of its own. slave_ refers to the same
    // terminal, so the test can read through it the settings that the port makes.
    setenv("ZARK_COM3", name, 1);
    tcgetattr(slave_, &cooked_);
    DisarmCarrierWatch();
    InstallCarrierSignals();
  }
  void TearDown() override {
    // The port closes while the pty is still there, so its last bytes and the old settings have a
    // line to go to.
    CloseSerialPort();
    DisarmCarrierWatch();
    unsetenv("ZARK_COM3");
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  termios LineSettings() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void HangUp() {
    // This is the only descriptor of the master side, so closing it hangs up the slave. The -1
    // keeps TearDown from closing it again.
    close(master_);
    master_ = -1;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
  termios cooked_{};
};

TEST(UartDevicePathTest, EnvironmentSettingElseTheStandardDevice) {
  // A setting left in the environment of the test run would hide the default path.
  unsetenv("ZARK_COM1");
  unsetenv("ZARK_COM12");
  EXPECT_EQ(UartDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(UartDevicePath(12), "/dev/ttyS11");
  setenv("ZARK_COM12", "/dev/ttyUSB0", 1);
  EXPECT_EQ(UartDevicePath(12), "/dev/ttyUSB0");
  setenv("ZARK_COM12", "", 1);
  EXPECT_EQ(UartDevicePath(12), "/dev/ttyS11") << "an empty setting is no setting";
  unsetenv("ZARK_COM12");
}

TEST(DcdTest, CarrierIsLostOnlyAfterItWasThere) {
  // Readings of DCD one after another, and what each one means.
  struct Step {
    bool dcd;
    bool lost;
  };
  const std::vector<std::vector<Step>> sequences = {
      {{true, false}, {true, false}, {false, true}},  // a modem call that ends
      {{false, false}, {false, false}, {false, false}},  // no DCD wired
      {{false, false}, {true, false}, {false, true}},  // DCD comes up late, then drops
  };
  for (size_t i = 0; i < sequences.size(); ++i) {
    // Lives through one sequence and starts anew for the next. The first two sequences both end
    // with DCD down, and only this memory tells them apart: true after the first, so the carrier
    // is lost, and false after the second.
    bool seen = false;
    for (size_t j = 0; j < sequences[i].size(); ++j)
      EXPECT_EQ(DcdMeansCarrierLost(sequences[i][j].dcd, &seen), sequences[i][j].lost)
          << "sequence " << i << " step " << j;
  }
}

TEST_F(UartPortTest, OpenKeepsTheIrqAndSetsTheLineRawUntilClose) {
  EXPECT_EQ(OpenSerialPort(3, 5, 0, kBothHandshakes, false), 5);
  ASSERT_NE(Port(), nullptr);
  auto* uart = dynamic_cast<UartPort*>(Port());
  ASSERT_NE(uart, nullptr);
  // The port only stores the IRQ: the 5 given to the open comes back as its result and from here.
  EXPECT_EQ(uart->Irq(), 5);
  EXPECT_EQ(uart->DevicePath(), slave_name_);
  termios raw = LineSettings();
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(raw.c_oflag & OPOST);
  EXPECT_TRUE(raw.c_iflag & IXON);
  EXPECT_TRUE(raw.c_cflag & CRTSCTS);
  CloseSerialPort();
  EXPECT_EQ(Port(), nullptr);
  // The device itself is still open in Line.HeldDescriptor at this point, but its settings are
  // already back.
  termios back = LineSettings();
  EXPECT_EQ(back.c_lflag, cooked_.c_lflag);
  EXPECT_EQ(back.c_iflag, cooked_.c_iflag);
  EXPECT_EQ(back.c_oflag, cooked_.c_oflag);
  EXPECT_EQ(back.c_cflag, cooked_.c_cflag);
}

TEST_F(UartPortTest, BytesBothWays) {
  OpenSerialPort(3, 0, 0, kBothHandshakes, false);
  SerialPort* port = Port();
  EXPECT_EQ(port->ReadChar(), 0) << "nothing waiting: 0 at once";
  EXPECT_EQ(port->CharsWaiting(), 0);
  // Bytes above 127, CR LF and ESC pass untouched both ways.
  std::string out = "\x1b[2J\r\nA\xdb\xb0\n";
  port->SendString(out);
  port->SendChar('!');
  EXPECT_EQ(ReadAvailable(master_, 50), "") << "gathered until the door waits";
  port->Flush();
  EXPECT_EQ(ReadAvailable(master_), out + "!");
  ASSERT_EQ(write(master_, "ab\r\xe9", 4), 4);
  // CharsWaiting does not wait for input, so the bytes get a moment to cross the pty.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(port->CharsWaiting(), 4);
  EXPECT_EQ(port->ReadChar(), 'a');
  EXPECT_EQ(port->ReadChar(), 'b');
  EXPECT_EQ(port->ReadChar(), '\r') << "no CR to LF mapping on a raw line";
  // A byte above 127 has to come back as 233 and not as a negative char.
  EXPECT_EQ(port->ReadChar(), 0xe9);
  EXPECT_EQ(port->ReadChar(), 0);
  ASSERT_EQ(write(master_, "xyz", 3), 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  port->EmptyReceiveBuffer();
  EXPECT_EQ(port->CharsWaiting(), 0);
  EXPECT_EQ(port->ReadChar(), 0);
  EXPECT_FALSE(port->CarrierLost()) << "a pty without modem lines carries";
}

TEST_F(UartPortTest, GatheredBytesGoOutAtTheBoundOrOnClose) {
  OpenSerialPort(3, 0, 0, kBothHandshakes, false);
  SerialPort* port = Port();
  // One byte short of the bound, all of it stays with the port. The SendChar below makes the count
  // exactly kFlushAt, and that call writes everything.
  port->SendString(std::string(LinePort::kFlushAt - 1, 'a'));
  EXPECT_EQ(ReadAvailable(master_, 50), "");
  // The caller's terminal reads while the door sends (a pty holds less
  // than the bound).
  std::string received;
  std::thread reader([&] { received = ReadAvailable(master_, 2000); });
  port->SendChar('b');  // the bound: out without waiting for a flush
  reader.join();
  EXPECT_EQ(received, std::string(LinePort::kFlushAt - 1, 'a') + "b");
  port->SendString("bye");
  CloseSerialPort();  // a refresh or the end: nothing gathered is lost
  EXPECT_EQ(ReadAvailable(master_), "bye");
}

TEST_F(UartPortTest, BytesGatheredForLongGoOutWithTheNextSend) {
  OpenSerialPort(3, 0, 0, kBothHandshakes, false);
  Port()->SendString("searching");
  // The age of the gathered bytes is looked at only during a send. After this pause the first read
  // still finds nothing, and the next send takes both pieces out together.
  std::this_thread::sleep_for(std::chrono::milliseconds(LinePort::kFlushAfterMs + 50));
  EXPECT_EQ(ReadAvailable(master_, 50), "") << "nothing sends by itself";
  Port()->SendString(" found");
  EXPECT_EQ(ReadAvailable(master_, 200), "searching found");
}

TEST_F(UartPortTest, HangUpIsCarrierLoss) {
  OpenSerialPort(3, 0, 0, kBothHandshakes, false);
  ArmCarrierWatch();
  SerialPort* port = Port();
  EXPECT_FALSE(port->CarrierLost());
  // A pty answers no TIOCMGET, so DCD plays no part here and the loss has to be found from the
  // closed master.
  HangUp();
  EXPECT_TRUE(port->CarrierLost());
  // Asking the port is enough to record the loss for the watch as well.
  EXPECT_TRUE(CarrierLossPending());
  EXPECT_EQ(port->ReadChar(), 0);
  port->SendString("after the hang-up");  // sends nothing, never blocks
}

TEST_F(UartPortTest, ReadingFindsTheHangUp) {
  OpenSerialPort(3, 0, 0, kBothHandshakes, false);
  ArmCarrierWatch();
  HangUp();
  // An idle line gives 0 too, so the pending loss below is what shows that the read noticed the
  // hang-up.
  EXPECT_EQ(Port()->ReadChar(), 0);
  EXPECT_TRUE(CarrierLossPending()) << "found while checking for received characters";
}

TEST_F(UartPortTest, SendStopsWhenTheLineHangsUp) {
  OpenSerialPort(3, 0, 0, 0, false);
  ArmCarrierWatch();
  // Nobody reads the modem side, so the send fills the line and waits;
  // the hang-up must end it.
  std::thread hang_up([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    HangUp();
  });
  auto start = std::chrono::steady_clock::now();
  // 4 << 20 is 4 MiB, far more than a pty holds, so the send is still waiting when the hang-up
  // comes after 300 ms.
  Port()->SendString(std::string(4 << 20, 'x'));
  auto took = std::chrono::steady_clock::now() - start;
  hang_up.join();
  EXPECT_TRUE(CarrierLossPending());
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(UartPortTest, SendStopsOnSighup) {
  OpenSerialPort(3, 0, 0, 0, false);
  ArmCarrierWatch();
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The signal goes to the process, and the kernel may deliver it to either thread, so the
    // sender cannot count on its own system call being interrupted. Without the handlers from
    // SetUp, SIGHUP would end the test program.
    kill(getpid(), SIGHUP);
  });
  Port()->SendString(std::string(4 << 20, 'x'));
  signaller.join();
  EXPECT_TRUE(CarrierLossPending());
  EXPECT_EQ(CarrierLossSignal(), SIGHUP);
  EXPECT_TRUE(Port()->CarrierLost());
}

TEST_F(UartPortTest, ACallerWhoStopsReadingIsGivenUp) {
  // The line stays up but nobody reads it: once it has taken nothing for as
  // long as the stall check allows, the line counts as gone.
  OpenSerialPort(3, 0, 0, 0, false);
  ArmCarrierWatch();
  SetSendStallCheck([](int64_t stalled_ms) { return stalled_ms >= 300; });
  auto start = std::chrono::steady_clock::now();
  Port()->SendString(std::string(4 << 20, 'x'));
  FlushRemote();
  auto took = std::chrono::steady_clock::now() - start;
  // The check is set apart from the port and would otherwise apply to later cases too.
  SetSendStallCheck(nullptr);
  EXPECT_TRUE(CarrierLossPending());
  EXPECT_TRUE(Port()->CarrierLost());
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(UartPortTest, TheLineGoneIsSeenWithoutReadingIt) {
  OpenSerialPort(3, 0, 0, kBothHandshakes, false);
  ArmCarrierWatch();
  // With a key still unread, the first LineDropped() shows that waiting input is not taken for a
  // loss, and the second that the hang-up is found although nobody has read the key.
  ASSERT_EQ(write(master_, "k", 1), 1);
  EXPECT_FALSE(Port()->LineDropped());
  HangUp();
  EXPECT_TRUE(Port()->LineDropped());
  EXPECT_TRUE(CarrierLossPending());
}

TEST_F(UartPortTest, RefreshNeverLetsGoOfTheLine) {
  // Only the port holds the line now; a last close would hang it up (on a
  // modem: DTR drops), which the master sees as EIO.
  close(slave_);
  slave_ = -1;
  // The slave can be opened again by name as long as the master is open, and from here the port's
  // descriptor is the only one on it.
  OpenSerialPort(3, 0, 0, kBothHandshakes, false);
  auto line_held = [this] {
    // Hung up, the master polls as POLLHUP and reads EIO; held, it waits.
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 100) == 0) return true;
    char byte;
    return !(read(master_, &byte, 1) < 0 && errno == EIO);
  };
  // Close hands its descriptor to Line.HeldDescriptor, and the next open lets that one go only
  // after it has its own. The slave's open count thus goes 1, 1 while closed, 2 during the open
  // and back to 1, and never reaches 0.
  CloseSerialPort();
  EXPECT_TRUE(line_held()) << "closed for a refresh, the line must stay up";
  OpenSerialPort(3, 0, 0, kBothHandshakes, false);
  EXPECT_TRUE(line_held());
  Port()->SendString("same call");
  FlushRemote();
  EXPECT_EQ(ReadAvailable(master_), "same call");
}

TEST_F(UartPortTest, OpenFailures) {
  struct Case {
    int port;
    const char* device;
    long speed;
    int error;
  };
  // Each row fails at a different step. The missing path fails in open, and /dev/null opens but is
  // no terminal. Ports 16 and 0 lie outside 1 to 15 and are refused before a path is looked up.
  // Speed 12345 gets as far as MakeLineRaw, whose EINVAL becomes kIllegalFunctionCall. A null
  // device stands for the fixture's pty.
  const Case cases[] = {
      {3, "/nonexistent/ttyS9", 0, err::kDeviceUnavailable},
      {3, "/dev/null", 0, err::kDeviceUnavailable},  // not a serial line
      {16, nullptr, 0, err::kDeviceUnavailable},
      {0, nullptr, 0, err::kDeviceUnavailable},
      {3, nullptr, 12345, err::kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    if (c.device) setenv("ZARK_COM3", c.device, 1);
    else setenv("ZARK_COM3", slave_name_.c_str(), 1);
    try {
      OpenSerialPort(c.port, 0, c.speed, kBothHandshakes, false);
      ADD_FAILURE() << "opened " << c.port << " " << (c.device ? c.device : "");
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number(), c.error) << c.port << " " << (c.device ? c.device : "");
    }
    // A constructor that throws leaves no object behind, so there is nothing to install.
    EXPECT_EQ(Port(), nullptr);
  }
  // The last row did open the pty, but its speed was refused before any setting was changed.
  termios after = LineSettings();
  EXPECT_EQ(after.c_lflag, cooked_.c_lflag) << "a refused open leaves the line as it was";
}

TEST_F(UartPortTest, RefreshClosesAndOpensAgain) {
  OpenSerialPort(3, 0, 0, kBothHandshakes, false);
  ArmCarrierWatch();
  // The watch is suspended for the time between the close and the new open, when no port is
  // installed, and resumed once the new port has a carrier. The last check makes sure that this
  // gap was not recorded as a loss.
  SuspendCarrierWatch();
  CloseSerialPort();
  OpenSerialPort(3, 0, 0, kBothHandshakes, false);
  EXPECT_FALSE(Port()->CarrierLost());
  ResumeCarrierWatch();
  Port()->SendString("still here");
  FlushRemote();
  EXPECT_EQ(ReadAvailable(master_), "still here");
  EXPECT_FALSE(CarrierLossPending());
}

}  // namespace
