/*
 * Tests the local keyboard with injected keys and no terminal, with bytes typed through a
 * pseudo-terminal, and with a terminal that has gone away. Typed bytes may arrive a little after
 * they are sent, so the tests poll for them with a time limit. Keyboard state and the attached
 * terminal belong to the process, so the fixture resets and detaches around its tests.
 */
#include "kit/screen/local_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "kit/screen/local_screen.h"
#include "kit/screen/sysop_terminal.h"
#include "testsupport/call_reset.h"
#include "testsupport/test_pty.h"

namespace {

std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Reads the next key, waiting up to a second for the bytes to arrive.
std::string NextKey() {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < end) {
    std::string key = ReadLocalKey();
    if (!key.empty()) return key;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A full second without a key gives "", which fails the caller's comparison instead of hanging
  // the test.
  return "";
}

TEST(LocalKeys, InjectedKeysWithoutATerminal) {
  ResetLocalKeys();
  EXPECT_EQ(LocalKeyboardDescriptor(), -1);
  EXPECT_FALSE(LocalKeyWaiting());
  EXPECT_EQ(ReadLocalKey(), "");
  InjectLocalKey(Ext(0x44));
  InjectLocalKey("a");
  EXPECT_TRUE(LocalKeyWaiting());
  EXPECT_EQ(ReadLocalKey(), Ext(0x44));
  EXPECT_EQ(ReadLocalKey(), "a");
  EXPECT_EQ(ReadLocalKey(), "");
  InjectLocalKey("\x1b");
  FlushLocalKeys();
  EXPECT_FALSE(LocalKeyWaiting());
}

class LocalKeysOnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCall();
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(AttachSysopTerminal(pty.SlavePath()));
  }
  void TearDown() override {
    DetachSysopTerminal();
    ResetCall();
  }
  // Built before SetUp and destroyed after TearDown, so it spans both the attach and the detach.
  ScopedTerm term{"xterm-256color"};
  TestPty pty;
};

TEST_F(LocalKeysOnATerminal, TypedKeysArriveAsPcKeys) {
  EXPECT_EQ(LocalKeyboardDescriptor(), SysopTerminalDescriptor());
  EXPECT_GE(LocalKeyboardDescriptor(), 0);
  struct Case {
    std::string typed;
    std::string key;
  } cases[] = {
      {"q", "q"},          {"\r", "\r"},        {"\x7f", "\b"},      {"\x1b[A", Ext(0x48)},
      {"\x1bOB", Ext(0x50)}, {"\x1b[H", Ext(0x47)}, {"\x1b[21~", Ext(0x44)}, {"\x1bx", Ext(0x2D)},
      {"\xee", Ext(0x31)},  {"\xc3\xa9", "\x82"},
  };
  for (const Case& c : cases) {
    pty.Type(c.typed);
    // Reading each key before the next is typed keeps the rows apart. 0xEE could also begin a
    // UTF-8 character, so it becomes ALT-N only when the escape delay ends with nothing behind it.
    EXPECT_EQ(NextKey(), c.key) << c.typed;
  }
  EXPECT_EQ(ReadLocalKey(), "");
}

TEST_F(LocalKeysOnATerminal, SeveralKeysInOneReadComeOneByOne) {
  pty.Type("ab\x1b[15~\x1b[1;5Cz");
  EXPECT_EQ(NextKey(), "a");
  EXPECT_EQ(NextKey(), "b");
  EXPECT_EQ(NextKey(), Ext(0x3F));
  EXPECT_EQ(NextKey(), "z");  // the modified arrow between was swallowed
}

TEST_F(LocalKeysOnATerminal, ALoneEscIsTheEscKey) {
  pty.Type("\x1b");
  EXPECT_EQ(NextKey(), "\x1b");
  // A sequence that arrives in two pieces is still one key.
  pty.Type("\x1b[");
  // If the first read catches only ESC [, ReadLocalKey waits up to kEscapeDelayMilliseconds for
  // the D instead of giving ESC.
  pty.Type("D");
  EXPECT_EQ(NextKey(), Ext(0x4B));
}

TEST_F(LocalKeysOnATerminal, FlushEmptiesTheKeyboard) {
  pty.Type("xyz");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // Without this wait the flush could run before the bytes arrive, and the keys would turn up
  // after it.
  while (!LocalKeyWaiting() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(LocalKeyWaiting());
  FlushLocalKeys();
  EXPECT_FALSE(LocalKeyWaiting());
  EXPECT_EQ(ReadLocalKey(), "");
}

TEST(LocalKeysHangUp, ATerminalThatGoesAwayIsLetGo) {
  ScopedTerm term{"xterm-256color"};
  ResetLocalKeys();
  auto pty = std::make_unique<TestPty>();
  ASSERT_TRUE(AttachSysopTerminal(pty->SlavePath()));
  pty.reset();  // the sysop's terminal window closes
  // The descriptor still polls as ready after the hang-up, but the read brings no bytes; that is
  // how ReadLocalKey finds out and detaches.
  EXPECT_EQ(ReadLocalKey(), "");
  EXPECT_FALSE(SysopTerminalAttached());
  EXPECT_EQ(LocalKeyboardDescriptor(), -1);
  Screen().Present();  // headless from now on
  Screen().Reset();
}

}  // namespace
