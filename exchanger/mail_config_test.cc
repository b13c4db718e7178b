/*
 * Checks how MAIL.CFG text is split into its eight values, which errors short texts raise and
 * which line each value is said to start on. The node list parser is tested here too, since it
 * reads plain lines in groups of four where MAIL.CFG has comma and quote rules. All input is given
 * as string literals, so no test needs a file.
 */
#include "exchanger/mail_config.h"

#include <gtest/gtest.h>

#include <functional>

#include "exchanger/node_list.h"
#include "platform/error.h"

namespace {

// Gives the number of the DoorError that `f` raises, or 0 when it raises nothing; other exception
// types pass through to the test framework.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DoorError& e) {
    return e.number();
  }
  return 0;
}

TEST(MailConfigTest, ValuesAreInputFields) {
  const auto c = ParseMailConfig(
      "Zarkpost network\r\n"
      "   1\r\n"
      "234   \r\n"
      "56\r\n"
      "0\r\n"
      "\"/home/bbs/door\"\r\n"
      "/var/spool/fido/netmail\r\n"
      "/var/spool/fido/inbound\r\n");
  EXPECT_EQ(c.firstValue, "Zarkpost network");
  EXPECT_EQ(c.ownZone, "1");
  // The three blanks after 234 are cut, as are those before the 1 above.
  EXPECT_EQ(c.ownNet, "234");
  EXPECT_EQ(c.ownNode, "56");
  EXPECT_EQ(c.ownPoint, "0");
  EXPECT_EQ(c.doorDir, "/home/bbs/door");
  EXPECT_EQ(c.netmailDir, "/var/spool/fido/netmail");
  EXPECT_EQ(c.inboundDir, "/var/spool/fido/inbound");
}

TEST(MailConfigTest, CommaEndsAValueAndQuotesKeepOne) {
  // The comma in the first line makes two values of it: everything shifts.
  const auto shifted = ParseMailConfig("Zark, network\r\n1\r\n234\r\n56\r\n0\r\n/door\r\n/net\r\n/in\r\n");
  EXPECT_EQ(shifted.firstValue, "Zark");
  EXPECT_EQ(shifted.ownZone, "network");
  EXPECT_EQ(shifted.ownNet, "1");
  // The extra comma makes nine values, of which eight are read, so /in is left over and /net lands
  // here.
  EXPECT_EQ(shifted.inboundDir, "/net");
  // Several values on one line, and a quoted comma.
  const auto packed = ParseMailConfig("\"Zark, network\",1,234\n56,0\n  \"/door\"  ,/net,/in");
  EXPECT_EQ(packed.firstValue, "Zark, network");
  EXPECT_EQ(packed.ownZone, "1");
  EXPECT_EQ(packed.ownNet, "234");
  EXPECT_EQ(packed.ownNode, "56");
  EXPECT_EQ(packed.ownPoint, "0");
  // Blanks before the opening quote are skipped, and those between the closing quote and the comma
  // are dropped.
  EXPECT_EQ(packed.doorDir, "/door");
  EXPECT_EQ(packed.netmailDir, "/net");
  EXPECT_EQ(packed.inboundDir, "/in");
}

TEST(MailConfigTest, TooFewValuesIsInputPastEnd) {
  // Seven values: the line end after /net closes the seventh and does not begin an empty eighth.
  EXPECT_EQ(ErrorOf([] { ParseMailConfig("x\r\n1\r\n234\r\n56\r\n0\r\n/door\r\n/net\r\n"); }), err::kInputPastEnd);
  EXPECT_EQ(ErrorOf([] { ParseMailConfig(""); }), err::kInputPastEnd);
  // A DOS end-of-file mark ends the text.
  EXPECT_EQ(ErrorOf([] { ParseMailConfig("x\r\n1\r\n234\r\n56\r\n0\r\n/door\r\n/net\r\n\x1a/in\r\n"); }),
            err::kInputPastEnd);
  // The last value needs no line end; 0 means that nothing was raised.
  EXPECT_EQ(ErrorOf([] { ParseMailConfig("x\r\n1\r\n234\r\n56\r\n0\r\n/door\r\n/net\r\n/in"); }), 0);
}

TEST(MailConfigTest, EachValueKnowsItsLine) {
  const struct {
    const char* text;
    std::vector<int> lines;
  } cases[] = {
      {"x\r\n1\r\n234\r\n56\r\n0\r\n/door\r\n/net\r\n/in\r\n", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"UFO Net, West Coast\r\n1\r\n234\r\n56\r\n0\r\n/door\r\n/net\r\n/in\r\n", {1, 1, 2, 3, 4, 5, 6, 7}},
      {"x\n\n  1\r2,3\r\n\r\n4\n/door\n/net", {1, 2, 3, 4, 4, 5, 6, 7}},  // blank lines are values
  };
  for (const auto& c : cases) {
    std::vector<int> lines;
    ParseMailConfig(c.text, &lines);
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

TEST(NodeListTest, GroupsOfFourKeptAsRead) {
  const NodeList list = ParseNodeList("1\r\n300\r\n12\r\n0\r\n 2 \r\n5\n7\n\n");
  // ASSERT stops the test here, as the checks below index both entries.
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_FALSE(list.endsInsideGroup);
  EXPECT_EQ(JoinAddress(list.entries[0]), "1:300/12.0");
  // Blanks stay in node list values, unlike in unquoted MAIL.CFG values.
  EXPECT_EQ(list.entries[1].zone, " 2 ");
  // The empty eighth line completes the second group as its point.
  EXPECT_EQ(list.entries[1].point, "");
}

TEST(NodeListTest, EndingInsideAGroup) {
  const struct {
    const char* text;
    std::size_t complete;
    bool inside;
  } cases[] = {
      {"", 0, false},
      {"1\r\n300\r\n12\r\n0\r\n1\r\n300\r\n", 1, true},
      {"1\r\n300\r\n12\r\n0\r\n\r\n", 1, true},  // a blank line at its end
      {"1\r\n300\r\n12\r\n0", 1, false},         // last line without its end
      {"1\r\n300\r\n12\r\n", 0, true},
  };
  for (const auto& c : cases) {
    const NodeList list = ParseNodeList(c.text);
    // Only whole groups are stored: six lines give one entry, and the two left over show up just
    // in endsInsideGroup.
    EXPECT_EQ(list.entries.size(), c.complete) << c.text;
    EXPECT_EQ(list.endsInsideGroup, c.inside) << c.text;
  }
}

}  // namespace
