/*
 * Compares built messages with expected bytes, then writes some to a scratch folder. Config and
 * kDest give the usual addresses, At builds a fixed time and Word reads a header word back, so
 * each test changes just the part it is about. The expected fields are put together here by hand
 * rather than with the code under test.
 */
#include "exchanger/netmail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/error.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/simulated_clock.h"

namespace {

ExchangerConfig Config(const std::string& doorDir = "C:\\DOOR") {
  // netmailDir stays unset: building the bytes does not use it, and the test that writes files
  // sets it.
  ExchangerConfig c;
  c.ownZone = "1";
  c.ownNet = "234";
  c.ownNode = "56";
  c.ownPoint = "0";
  c.doorDir = doorDir;
  return c;
}

DateTime At(int year, int month, int day, int hour, int minute, int second) {
  return DateTime{year, month, day, hour, minute, second};
}

int Word(const std::string& b, std::size_t at) {
  // The bytes go through unsigned char so that 0x91 is not sign-extended before the OR: 0x91 and
  // 0x01 give 0x191.
  return static_cast<int16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// The order is zone, net, node, point, so this is 1:300/12 with no point.
const NodeEntry kDest{"1", "300", "12", "0"};
const std::string kArchive = "01050703.UFO";

TEST(NetmailTest, HeaderFieldsAndControlLinesByteForByte) {
  const std::string b = NetmailBytes(Config(), kDest, kArchive, At(1994, 1, 5, 9, 3, 7));
  std::string from = "Zarkpost Version 1.0";
  // The NUL comes right after the text and the blanks after the NUL, not the other way round.
  from += '\0';
  from.resize(36, ' ');
  std::string to = "Zarkane Version 5.0";
  to += '\0';
  to.resize(36, ' ');
  std::string subject = "C:\\DOOR\\01050703.UFO";
  subject += '\0';
  subject.resize(72, ' ');
  EXPECT_EQ(b.substr(0, 36), from);
  EXPECT_EQ(b.substr(36, 36), to);
  EXPECT_EQ(b.substr(72, 72), subject);
  EXPECT_EQ(b.substr(144, 20), "05 Jan 94  09:03:07 ");
  const struct {
    std::size_t offset;
    int value;
  } words[] = {{164, 0},  {166, 12}, {168, 56}, {170, 0}, {172, 234}, {174, 300}, {176, 1},
               {178, 1},  {180, 0},  {182, 0},  {184, 0}, {186, 0x191}, {188, 0}};
  for (const auto& w : words) EXPECT_EQ(Word(b, w.offset), w.value) << "offset " << w.offset;
  EXPECT_EQ(b.substr(190),
            "\x01" "FLAGS KFS \r\n"
            "\x01" "MSGID: 1:234/56\r\n"
            "\x01" "INTL 1:300/12 1:234/56\r\n"
            "\x01" "PID: zarkpost v1.00 brask100\r\n");
  // The 13 bytes of the FLAGS line are written as 11 + 2; then come MSGID with 18, INTL with 25
  // and PID with 31, 277 bytes in all.
  EXPECT_EQ(b.size(), 190u + 11 + 2 + 18 + 25 + 31);
}

TEST(NetmailTest, DateOfEveryMonthAndTheDecemberExample) {
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m)
    EXPECT_EQ(NetmailDateTime(At(2003, m, 9, 23, 0, 59)), std::string("09 ") + months[m - 1] + " 03  23:00:59");
  const std::string b = NetmailBytes(Config(), kDest, kArchive, At(1993, 12, 25, 10, 42, 37));
  EXPECT_EQ(b.substr(144, 20), "25 Dec 93  10:42:37 ");
}

TEST(NetmailTest, LongestDoorDirFillsTheSubjectAndLongerIsRefused) {
  // 58 characters, a slash and the 12 of the archive name make 71, which leaves one byte of the
  // subject for the NUL and none for blanks.
  const std::string dir58 = "/" + std::string(57, 'd');
  CheckAttachedPath(dir58);
  const std::string b = NetmailBytes(Config(dir58), kDest, kArchive, At(1994, 1, 5, 9, 3, 7));
  EXPECT_EQ(b.substr(72, 72), dir58 + "/" + kArchive + std::string(1, '\0'));
  EXPECT_EQ(b.size(), 190u + 11 + 2 + 18 + 25 + 31);

  // The first is one character too long at 59; the others are short enough but hold a blank or a
  // comma.
  for (const std::string& bad : {"/" + std::string(58, 'd'), std::string("/bbs/my door"), std::string("/bbs,door"),
                                 std::string("C:\\MY DOOR")}) {
    try {
      CheckAttachedPath(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number(), err::kBadFileName) << bad;
    }
  }
}

TEST(NetmailTest, AttachedPathJoinsTheWayTheDirectoryIsWritten) {
  EXPECT_EQ(AttachedPath("/home/bbs/door", "A.UFO"), "/home/bbs/door/A.UFO");
  EXPECT_EQ(AttachedPath("C:\\DOOR", "A.UFO"), "C:\\DOOR\\A.UFO");
  // No backslash here: the drive letter alone decides the separator.
  EXPECT_EQ(AttachedPath("D:", "A.UFO"), "D:\\A.UFO");
}

TEST(NetmailTest, PointsGetTheirControlLinesAndOnlyThen) {
  ExchangerConfig point = Config();
  point.ownPoint = "3";
  // Both ends are points. MSGID and INTL still leave the points out; FMPT carries the origin's and
  // TOPT the destination's.
  const std::string b = NetmailBytes(point, NodeEntry{"2", "5", "7", "9"}, kArchive, At(1994, 1, 5, 9, 3, 7));
  EXPECT_EQ(Word(b, 180), 9);
  EXPECT_EQ(Word(b, 182), 3);
  EXPECT_EQ(b.substr(190),
            "\x01" "FLAGS KFS \r\n"
            "\x01" "MSGID: 1:234/56\r\n"
            "\x01" "INTL 2:5/7 1:234/56\r\n"
            "\x01" "FMPT 3\r\n"
            "\x01" "TOPT 9\r\n"
            "\x01" "PID: zarkpost v1.00 brask100\r\n");
}

TEST(NetmailTest, AddressTextsConvertAsNumbers) {
  const std::string b =
      NetmailBytes(Config(), NodeEntry{"  2", "x", "12abc", "0.6"}, kArchive, At(1994, 1, 5, 9, 3, 7));
  // Leading blanks are skipped, a text with no number gives 0, digits end at the first letter, and
  // 0.6 rounds to 1.
  EXPECT_EQ(Word(b, 176), 2);
  EXPECT_EQ(Word(b, 174), 0);
  EXPECT_EQ(Word(b, 166), 12);
  EXPECT_EQ(Word(b, 180), 1);
  // The INTL line shows the converted values, so the net "x" appears as 0.
  EXPECT_NE(b.find("INTL 2:0/12 1:234/56"), std::string::npos);
  try {
    // 40000 is above 32767, the largest value a signed 16-bit header word holds.
    NetmailBytes(Config(), NodeEntry{"1", "40000", "1", "0"}, kArchive, At(1994, 1, 5, 9, 3, 7));
    ADD_FAILURE();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), err::kOverflow);
  }
}

TEST(NetmailTest, WriteNetmailCreatesTheNumberedFile) {
  ScratchDir dir;
  ExchangerConfig c = Config();
  c.netmailDir = dir.path();
  // WriteNetmail takes its time from the clock, so the clock is fixed to make the file comparable
  // with bytes built for the same moment.
  SetFakeClock(At(1994, 1, 5, 9, 3, 7));
  WriteNetmail(c, kDest, kArchive, 8);
  EXPECT_EQ(ReadWholeFile(dir.File("8.msg")), NetmailBytes(c, kDest, kArchive, At(1994, 1, 5, 9, 3, 7)));
  // Another program's message of that number is never overwritten.
  WriteWholeFile(dir.File("9.msg"), "theirs");
  EXPECT_THROW(WriteNetmail(c, kDest, kArchive, 9), DoorError);
  EXPECT_EQ(ReadWholeFile(dir.File("9.msg")), "theirs");
  // A missing folder must be reported as such, not as a failure to open the staged file.
  c.netmailDir = dir.File("missing");
  try {
    WriteNetmail(c, kDest, kArchive, 10);
    ADD_FAILURE();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), err::kPathNotFound);
  }
  ClearFakeClock();
}

}  // namespace
