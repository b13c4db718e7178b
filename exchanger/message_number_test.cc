/*
 * Checks how a free message number is chosen from the names in a netmail folder. NumberWith fills
 * a scratch folder with empty files and asks for the next number, while the fixture sends console
 * output to a string stream. Other tests keep one folder and call the functions on it in turn.
 */
#include "exchanger/message_number.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "exchanger/console.h"
#include "platform/error.h"
#include "testsupport/scratch_dir.h"

namespace {

class MessageNumberTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConsole(&out_, false); }
  void TearDown() override { ResetConsole(nullptr, false); }
  int16_t NumberWith(const std::vector<std::string>& names) {
    ScratchDir dir;
    for (const auto& n : names) WriteWholeFile(dir.File(n), "");
    return NextMessageNumber(dir.path());
  }
  std::ostringstream out_;
};

TEST_F(MessageNumberTest, HighestPlusOneButNeverBelowTwo) {
  const struct {
    std::vector<std::string> names;
    int expected;
  } cases[] = {
      {{}, 2},
      {{"1.msg"}, 2},
      {{"0.msg"}, 2},
      {{"7.msg", "README.MSG", "1.MSG", "2.msg"}, 8},
      {{"12A.MSG"}, 13},
      {{"README.MSG"}, 2},
      {{"30.msg", "4.msg"}, 31},
      {{"99.txt", "5.msg"}, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberWith(c.names), c.expected) << ::testing::PrintToString(c.names);
  // The stream gathers the output of all the cases; the first 41 characters are one whole line
  // with its line end.
  EXPECT_EQ(out_.str().substr(0, 41), "Examining NetMail *.MSG Message Path....\n");
}

TEST_F(MessageNumberTest, DirectoriesAndMissingPathsHoldNoMessages) {
  ScratchDir dir;
  // Counted as a message, this directory would make the answer 41.
  mkdir(dir.File("40.msg").c_str(), 0755);
  EXPECT_EQ(NextMessageNumber(dir.path()), 2);
  EXPECT_EQ(NextMessageNumber(dir.File("nowhere")), 2);
}

// Received netmail left in the folder must not stop the exchange: past the
// top number the lowest free ones are used.
TEST_F(MessageNumberTest, PastTheLargestNumberTheLowestFreeOnes) {
  EXPECT_EQ(NumberWith({"32766.msg"}), 32767);
  // 32767 + 1 does not fit an int16_t, so the search starts again from 2, which is free here.
  EXPECT_EQ(NumberWith({"32767.msg"}), 2);
  EXPECT_EQ(NumberWith({"32767.msg", "2.msg", "3.MSG", "5.msg"}), 4);
  ScratchDir dir;
  for (const char* n : {"32767.msg", "2.msg", "3.msg", "5.msg"}) WriteWholeFile(dir.File(n), "");
  EXPECT_EQ(AdvanceMessageNumber(dir.path(), 22), 23);
  // 5 is taken, so the number after 4 is 6.
  EXPECT_EQ(AdvanceMessageNumber(dir.path(), 4), 6);
  EXPECT_EQ(AdvanceMessageNumber(dir.path(), 32766), 4);  // round past the top
  // 2 to 32767 are 32766 numbers, and four files hold one each.
  EXPECT_EQ(FreeMessageNumbers(dir.path()), 32766 - 4);
}

TEST_F(MessageNumberTest, EveryNumberTakenIsOverflow) {
  ScratchDir dir;
  for (int n = 2; n <= 32767; ++n) WriteWholeFile(dir.File(std::to_string(n) + ".msg"), "");
  try {
    NextMessageNumber(dir.path());
    ADD_FAILURE();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), err::kOverflow);
  }
  // With nothing free the advance gives 0 instead of raising; RequireMessageNumber turns that 0
  // into the error.
  EXPECT_EQ(AdvanceMessageNumber(dir.path(), 32767), 0);
  EXPECT_THROW(RequireMessageNumber(dir.path(), 0), DoorError);
}

TEST(MessageStemTest, LeadingDigitsOfTheStem) {
  EXPECT_EQ(MessageStemNumber("12.MSG"), 12);
  EXPECT_EQ(MessageStemNumber("12A.MSG"), 12);
  EXPECT_EQ(MessageStemNumber(" 5.msg"), 5);
  EXPECT_EQ(MessageStemNumber("README.MSG"), 0);
  EXPECT_EQ(MessageStemNumber(".MSG"), 0);
}

}  // namespace
