/*
 * Feeds telnet byte streams to the filter and compares the data, the replies owed and the client
 * state it remembers with what the protocol calls for, first on bare filters and then through an
 * installed socket line. In the fixture's cases the door's end is sv_[0] and the test plays the
 * client on sv_[1], so a peer's bytes pass through the port's reads and the answers come back on
 * the same pair. The port and the carrier-loss flag belong to the whole process, so setup clears
 * the flag and teardown removes the port.
 */
#include "kit/line/telnet_filter.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/line/carrier_watch.h"
#include "kit/line/socket_port.h"

namespace {

// Each byte through a fresh filter: the data that comes out.
std::string Filtered(TelnetFilter& filter, const std::string& in) {
  std::string out;
  for (char c : in) {
    int data = filter.Take(static_cast<uint8_t>(c));
    // -1 marks a byte that belonged to a command. The test is for >= 0 and not for non-zero, so
    // that a NUL that is data (0) comes out.
    if (data >= 0) out += static_cast<char>(data);
  }
  return out;
}

// Strings rather than literals, so that + joins them and each command byte ends its own literal: a
// hex escape takes in every hex digit that follows it.
const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe", SB = "\xfa",
                  SE = "\xf0";

TEST(TelnetFilter, CommandsNeverReachTheData) {
  // Each `in` goes through a new filter that is not serving. In CR CR LF both CRs come out and
  // only the LF right behind the second is dropped. WILL 0x55 sent twice earns one DONT 0x55,
  // while the timing mark (6) is answered every time because each request stands for itself.
  struct Case {
    const char* what;
    std::string in;
    std::string data;
    std::string replies;
  } cases[] = {
      {"plain", "AB", "AB", ""},
      {"CR NUL", "1\r" + std::string(1, '\0') + "2", "1\r2", ""},
      {"CR LF", "1\r\n2", "1\r2", ""},
      {"CR CR LF", "\r\r\n", "\r\r", ""},
      {"LF alone", "a\nb", "a\nb", ""},
      {"IAC IAC", "a" + IAC + IAC + "b", "a\xff" "b", ""},
      {"echo answers are the BBS's", IAC + DO + "\x01" + IAC + WILL + "\x03" + "x", "x", ""},
      {"window size and type", IAC + WILL + "\x1f" + IAC + WILL + "\x18" + "y", "y", ""},
      {"unknown option refused once", IAC + WILL + "\x55" + IAC + WILL + "\x55" + IAC + DO + "\x56",
       "", IAC + DONT + "\x55" + IAC + WONT + "\x56"},
      {"WONT and DONT are not answered", IAC + WONT + "\x01" + IAC + DONT + "\x55", "", ""},
      {"timing mark each time", IAC + DO + "\x06" + IAC + DO + "\x06",
       "", IAC + WONT + "\x06" + IAC + WONT + "\x06"},
      {"NOP, AYT, GA dropped", "a" + IAC + "\xf1" + IAC + "\xf6" + IAC + "\xf9" + "b", "ab", ""},
      {"erase character is a backspace", "ab" + IAC + "\xf7", "ab\b", ""},
      {"terminal type", IAC + SB + "\x18" + std::string(1, '\0') + "ANSI" + IAC + SE + "z", "z", ""},
      {"broken subnegotiation", IAC + SB + "\x1f" + "\x00\x50" + IAC + "x" + "q", "q", ""},
      {"command after CR", "\r" + IAC + IAC, "\r\xff", ""},
  };
  for (const auto& c : cases) {
    TelnetFilter filter;
    EXPECT_EQ(Filtered(filter, c.in), c.data) << c.what;
    EXPECT_EQ(filter.TakeReplies(), c.replies) << c.what;
    // The second take has to be empty, or the same refusal would go to the client twice.
    EXPECT_EQ(filter.TakeReplies(), "") << c.what;
  }
}

// The door as the telnet server: its offers, and the client's answers and
// requests, each answered once at most, never refusing what was offered.
TEST(TelnetFilter, AsTheServerEachOptionIsSettledOnce) {
  // The whole string is compared, so the order of the six offers counts too: WILL 1, 3 and 0 for
  // the door's side, then DO 0, 31 and 24 for the client's. Binary (0) appears twice because each
  // direction is agreed on its own.
  const std::string kOffers = IAC + WILL + "\x01" + IAC + WILL + "\x03" + IAC + WILL +
                              std::string(1, '\0') + IAC + DO + std::string(1, '\0') + IAC + DO +
                              "\x1f" + IAC + DO + "\x18";
  // Agreement mirrors the offer: the door's WILL n is answered with DO n, and its DO n with WILL
  // n.
  const std::string kAllYes = IAC + DO + "\x01" + IAC + DO + "\x03" + IAC + DO +
                              std::string(1, '\0') + IAC + WILL + std::string(1, '\0') + IAC +
                              WILL + "\x1f" + IAC + WILL + "\x18";
  // Agreeing to option 24 only allows the question. The door then sends this request (24, 1), and
  // the client's report carries a 0 in place of the 1, followed by the name.
  const std::string kSendType = IAC + SB + "\x18\x01" + IAC + SE;
  // `awaiting` is true while at least one offer is open. A refusal settles an offer as well as an
  // agreement does, but the client's own WILL 3 concerns its side only and leaves the door's WILL
  // 3 open. In the echo case the first DONT 1 draws WONT 1, the repeated one draws nothing, and
  // the later DO 1 draws WILL 1.
  struct Case {
    const char* what;
    std::string in;
    std::string replies;
    bool awaiting;
  } cases[] = {
      {"nothing answered yet", "", "", true},
      {"every offer taken: only the type is asked for", kAllYes, kSendType, false},
      {"asked again after agreeing: no answer, no loop", kAllYes + kAllYes + IAC + DO + "\x01",
       kSendType, false},
      {"offers refused: taken quietly",
       IAC + DONT + "\x01" + IAC + DONT + "\x03" + IAC + DONT + std::string(1, '\0') + IAC + WONT +
           std::string(1, '\0') + IAC + WONT + "\x1f" + IAC + WONT + "\x18",
       "", false},
      {"echo turned off later, then on again",
       kAllYes + IAC + DONT + "\x01" + IAC + DONT + "\x01" + IAC + DO + "\x01",
       kSendType + IAC + WONT + "\x01" + IAC + WILL + "\x01", false},
      {"unknown options refused once",
       IAC + DO + "\x55" + IAC + DO + "\x55" + IAC + WILL + "\x22" + IAC + WILL + "\x22",
       IAC + WONT + "\x55" + IAC + DONT + "\x22", true},
      {"the client's own go-ahead suppression is welcome",
       IAC + WILL + "\x03" + IAC + WILL + "\x03", IAC + DO + "\x03", true},
      {"timing mark each time", IAC + DO + "\x06" + IAC + DO + "\x06",
       IAC + WONT + "\x06" + IAC + WONT + "\x06", true},
  };
  for (const auto& c : cases) {
    TelnetFilter filter;
    EXPECT_FALSE(filter.Serving());
    EXPECT_EQ(filter.StartServing(), kOffers) << c.what;
    EXPECT_EQ(filter.StartServing(), "") << "offered once";
    // The "k" behind the negotiation must be all that comes out: it shows that the last command
    // ended where it should and that the filter is back to reading data.
    EXPECT_EQ(Filtered(filter, c.in + "k"), "k") << c.what;
    EXPECT_EQ(filter.TakeReplies(), c.replies) << c.what;
    EXPECT_EQ(filter.AwaitingAnswers(), c.awaiting) << c.what;
  }
  // The terminal type the client then reports is read.
  TelnetFilter filter;
  filter.StartServing();
  Filtered(filter, kAllYes + IAC + SB + "\x18" + std::string(1, '\0') + "XTERM" + IAC + SE);
  EXPECT_EQ(filter.TerminalType(), "XTERM");
}

TEST(TelnetFilter, WindowSizeReportsAreRead) {
  // Each size is two bytes, high byte first: 00 50 00 19 is 0 * 256 + 80 columns and 0 * 256 + 25
  // rows. The report strings are built with explicit lengths because they contain zero bytes, at
  // which a string made from a bare literal would end.
  TelnetFilter filter;
  EXPECT_EQ(filter.Columns(), 0);
  // 80 x 25, then 132 x 255 with the 255 doubled inside the report.
  EXPECT_EQ(Filtered(filter, "A" + IAC + SB + "\x1f" + std::string("\x00\x50\x00\x19", 4) + IAC + SE + "B"), "AB");
  EXPECT_EQ(filter.Columns(), 80);
  EXPECT_EQ(filter.Rows(), 25);
  // Three IACs in a row: the first two are the low row byte 255, doubled, and the third opens the
  // closing IAC SE. Read the other way round, the report would end one byte short.
  EXPECT_EQ(Filtered(filter, IAC + SB + "\x1f" + std::string("\x00\x84\x00", 3) + IAC + IAC + IAC + SE), "");
  EXPECT_EQ(filter.Columns(), 132);
  EXPECT_EQ(filter.Rows(), 255);
  // A report split across reads is still one.
  std::string report = IAC + SB + "\x1f" + std::string("\x00\x28\x00\x0c", 4) + IAC + SE;
  // The cut falls after IAC SB 31 and the high column byte, so the filter has to carry both its
  // state and the bytes collected so far into the next call. The completed report, 00 28 00 0c, is
  // 40 by 12.
  std::string first = Filtered(filter, report.substr(0, 4));
  EXPECT_EQ(first + Filtered(filter, report.substr(4) + "C"), "C");
  EXPECT_EQ(filter.Columns(), 40);
  EXPECT_EQ(filter.Rows(), 12);
  EXPECT_EQ(filter.TakeReplies(), "");
  // An endless subnegotiation cannot grow without bound, and ends.
  EXPECT_EQ(Filtered(filter, IAC + SB + "\x18" + std::string(100000, 'x') + IAC + SE + "D"), "D");
}

TEST(TelnetFilter, OutputDoublesEvery255) {
  // A client takes a single 255 as the start of a command, so one that is data goes out twice. The
  // literals are split after \xff because the b would otherwise be read as another hex digit.
  EXPECT_EQ(TelnetFilter::Escape("a\xff" "b\xff\xff"), "a\xff\xff" "b\xff\xff\xff\xff");
  EXPECT_EQ(TelnetFilter::Escape("plain"), "plain");
}

// A connected loopback TCP pair: [0] the door's end, [1] the client's.
void TcpPair(int sv[2]) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // The address was bound with port 0, which lets the kernel choose a free one. The chosen port
  // has to be read back before the client can connect to it.
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  sv[1] = socket(AF_INET, SOCK_STREAM, 0);
  // The listen queue completes the connection before accept is called, so one thread can do both
  // ends in turn.
  ASSERT_EQ(connect(sv[1], reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  sv[0] = accept(listener, nullptr, nullptr);
  ASSERT_GE(sv[0], 0);
  close(listener);
}

// The line reads and writes the same descriptor and leaves it open when the port is removed, so
// the fixture closes sv_[0] itself. sv_[1] is -1 once a case has closed the client's end.
class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCarrierSignals();
    ClearCarrierLoss();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
    ASSERT_EQ(OpenSocketLine(sv_[0], sv_[0]), kFossilSignature);
  }
  void TearDown() override {
    // The port goes before its descriptor is closed, because removing it still sends what it has
    // gathered.
    InstallPort(nullptr);
    ClearCarrierLoss();
    close(sv_[0]);
    if (sv_[1] >= 0) close(sv_[1]);
  }
  void Peer(const std::string& bytes) {
    ASSERT_EQ(write(sv_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Takes what has arrived and never waits for more, so "" means that the door has sent nothing so
  // far. That lets a case check for silence without blocking.
  std::string Drain() {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = recv(sv_[1], buf, sizeof buf, MSG_DONTWAIT)) > 0;) got.append(buf, n);
    return got;
  }
  int sv_[2] = {-1, -1};
};

TEST_F(SocketLineTest, InputComesOutCleanAndRepliesGoBack) {
  Peer("Y" + IAC + WILL + "\x55" + "\r" + std::string(1, '\0') + IAC + SB + "\x1f" +
       std::string("\x00\x50\x00\x19", 4) + IAC + SE);
  std::string got;
  // ReadChar gives 0 when nothing is waiting, which ends the loop. The NUL behind the CR would end
  // it too, but the filter has dropped it.
  for (int c; (c = Port()->ReadChar()) != 0;) got += static_cast<char>(c);
  EXPECT_EQ(got, "Y\r");
  // No Flush comes before this: reading the input was enough to send the refusal.
  EXPECT_EQ(Drain(), IAC + DONT + "\x55");
  EXPECT_EQ(CallersTelnet().Columns(), 80);
  EXPECT_FALSE(Port()->CarrierLost());
  // A NUL that is data (not after CR) still arrives.
  Peer(std::string(1, '\0') + "Z");
  // A 0 from ReadChar can be a NUL or an empty line, so it is the count of 2 that proves the NUL
  // arrived.
  EXPECT_EQ(Port()->CharsWaiting(), 2);
  EXPECT_EQ(Port()->ReadChar(), 0);
  EXPECT_EQ(Port()->ReadChar(), 'Z');
}

// A screen's pieces reach the caller in one write when the door next waits.
TEST_F(SocketLineTest, SendsAreGatheredUntilTheDoorWaits) {
  Port()->SendString("\x1b[2J");
  Port()->SendString("menu");
  EXPECT_EQ(Drain(), "");
  Port()->Flush();
  EXPECT_EQ(Drain(), "\x1b[2Jmenu");
}

TEST_F(SocketLineTest, EmptyingTheBufferKeepsACommandWhole) {
  Peer("junk" + IAC + SB + "\x1f" + std::string("\x00", 1));
  // The typed characters go, but the half-read window report must stay with the filter. If the raw
  // bytes were simply thrown away, the 0x50 that follows would come out as the key P. Kept whole,
  // the report reads 00 50 00 19 and the first key is K.
  Port()->EmptyReceiveBuffer();
  Peer(std::string("\x50\x00\x19", 3) + IAC + SE + "K");
  EXPECT_EQ(Port()->ReadChar(), 'K');
  EXPECT_EQ(CallersTelnet().Rows(), 25);
}

TEST_F(SocketLineTest, LargeOutputArrivesWholeThroughAFullSocket) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>(i % 251 == 0 ? 255 : 'a' + i % 26);
  std::string got;
  // The reader has to run beside the door: the send waits while the socket is full, so a single
  // thread would never get to the reading.
  pid_t reader = fork();
  if (reader == 0) {
    // Reads slowly, so the door's writes meet a full socket.
    usleep(100000);
    char buf[65536];
    size_t total = 0;
    for (ssize_t n; (n = read(sv_[1], buf, sizeof buf)) > 0;) total += n;
    // A 255 stands at every i divisible by 251, which from 0 to 299,999 is 299999 / 251 + 1 = 1196
    // times. Each is doubled, so 301,196 bytes are due. _exit keeps the child from running the
    // test program's own exit work.
    _exit(total == big.size() + 1196 ? 0 : 1);
  }
  Port()->SendString(big);
  // Removing the port sends the rest of the gathered output, so this has to come before the
  // sending side is shut.
  InstallPort(nullptr);
  // The child holds its own copy of sv_[0], so closing it here would not end the stream. shutdown
  // acts on the connection itself and lets the child's read return 0.
  shutdown(sv_[0], SHUT_WR);
  int status = 0;
  waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every byte, the 255s doubled";
}

TEST_F(SocketLineTest, CarrierIsTheConnection) {
  enum How { kClose, kReset, kWriteAfterClose };
  struct Case {
    const char* what;
    How how;
  } cases[] = {{"the client closed", kClose},
               {"the client reset", kReset},
               {"a write finds the client gone", kWriteAfterClose}};
  for (const auto& c : cases) {
    InstallPort(nullptr);
    ClearCarrierLoss();
    close(sv_[0]);
    if (sv_[1] >= 0) close(sv_[1]);
    // A TCP pair in place of the fixture's Unix one, because the reset that SO_LINGER asks for
    // belongs to TCP.
    TcpPair(sv_);
    ASSERT_EQ(OpenSocketLine(sv_[0], sv_[0]), kFossilSignature);
    EXPECT_FALSE(Port()->CarrierLost()) << c.what;
    if (c.how == kReset) {
      linger hard{1, 0};  // close at once with a reset, not a goodbye
      setsockopt(sv_[1], SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    close(sv_[1]);
    // Keeps TearDown and the next round from closing this number again when it may already belong
    // to another descriptor.
    sv_[1] = -1;
    usleep(20000);
    if (c.how == kWriteAfterClose) {
      // The first write draws the reset, the next one EPIPE: no signal.
      for (int i = 0; i < 50 && !CarrierLossRaised(); ++i) {
        Port()->SendString("after");
        Port()->Flush();
        usleep(2000);
      }
      // Asked before CarrierLost(), so the writes alone must have noticed the loss.
      EXPECT_TRUE(CarrierLossRaised()) << c.what;
    }
    EXPECT_TRUE(Port()->CarrierLost()) << c.what;
    EXPECT_TRUE(CarrierLossRaised()) << c.what;
    Port()->SendString("after");  // to a gone caller: nothing, no signal
  }
}

TEST_F(SocketLineTest, ClosingKeepsTheSocketForTheBbs) {
  // Removing the port is what the end of the door does to the line. The BBS goes on with the same
  // socket, so bytes must still pass both ways and the door's own closing must not count as a
  // loss.
  InstallPort(nullptr);
  Peer("x");
  char c;
  EXPECT_EQ(recv(sv_[0], &c, 1, MSG_DONTWAIT), 1) << "still connected";
  EXPECT_EQ(write(sv_[0], "y", 1), 1);
  EXPECT_EQ(read(sv_[1], &c, 1), 1);
  EXPECT_FALSE(CarrierLossRaised());
}

// The caller's client hanging up is its shutdown: the door's line is gone.
TEST_F(SocketLineTest, TheClientsShutdownIsAHangUp) {
  Peer("last");
  // Only the client's sending side ends, and sv_[1] could still receive. The door takes the end of
  // input as the hang-up, but not before the four waiting bytes have been read.
  shutdown(sv_[1], SHUT_WR);
  EXPECT_FALSE(Port()->CarrierLost()) << "what came before the end is still read";
  std::string got;
  for (int c; (c = Port()->ReadChar()) != 0;) got += static_cast<char>(c);
  EXPECT_EQ(got, "last");
  EXPECT_TRUE(Port()->CarrierLost());
}

TEST(SocketLine, OnlyAStreamSocketOpens) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // A refusal is the result 0, where success gives kFossilSignature, and it leaves no port
  // installed.
  EXPECT_EQ(OpenSocketLine(p[0], p[1]), 0);
  EXPECT_EQ(Port(), nullptr);
  EXPECT_EQ(OpenSocketLine(-1, -1), 0);
  close(p[0]);
  close(p[1]);
}

}  // namespace

namespace {

TEST(InheritedLine, ASocketGetsTheFilterAnythingElseIsAPlainLine) {
  InstallCarrierSignals();
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_EQ(OpenInheritedLine(sv[0]), kFossilSignature);
  // The result is the same for both kinds of line, so the type of the installed port is what tells
  // them apart.
  EXPECT_NE(dynamic_cast<TelnetPort*>(Port()), nullptr);
  InstallPort(nullptr);
  int p[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, p), 0);  // no stream: a plain line
  ASSERT_EQ(OpenInheritedLine(p[0]), kFossilSignature);
  EXPECT_EQ(dynamic_cast<TelnetPort*>(Port()), nullptr);
  // With the port gone, the last check shows that the two failed opens installed nothing.
  InstallPort(nullptr);
  EXPECT_EQ(OpenInheritedLine(-1), 0);
  EXPECT_EQ(OpenInheritedLine(9999), 0);
  EXPECT_EQ(Port(), nullptr);
  for (int fd : {sv[0], sv[1], p[0], p[1]}) close(fd);
}

}  // namespace
