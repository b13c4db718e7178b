// Whatever bytes a drop file holds, a reader either fills the record or
// says why it could not; it never reads outside what it was given.
#include <gtest/gtest.h>

#include <random>

#include "dropfiles/read_drop_file.h"
#include "testsupport/drop_test_support.h"

using namespace droptest;

namespace {

class ReadFailureTest : public DropFileTest {};

TEST_F(ReadFailureTest, GarbageNeverCrashesAReader) {
  const char* names[] = {"DOOR.SYS", "CALLINFO.BBS", "DORINFO1.DEF", "SFDOORS.DAT", "TRIBBS.SYS",
                         "GTUSER.BBS", "PCBOARD.SYS", "USERS.SYS", "USERINFO.DAT"};
  std::mt19937 random(1995);
  const std::string alphabet = "0123456789 -,:;/\\\r\n\x1aLOCALTRUEYN";
  for (const char* name : names) {
    for (int round = 0; round < 40; ++round) {
      size_t length = random() % 600;
      std::string bytes;
      for (size_t i = 0; i < length; ++i)
        bytes += round % 2 ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
      Spill(Path(name), bytes);
      Spill(Path("PCBOARD.SYS"), bytes.size() >= 128 ? bytes : bytes + std::string(128, ' '));
      Spill(Path("DOOR.SYS"), bytes);
      Spill(Path("PCBOARD.DAT"), bytes);
      ResetCallerRecord();
      DropReadOutcome outcome = ReadDropFile(Path(name));
      EXPECT_NE(outcome.result, DropReadResult::kUnknownName) << name;
    }
  }
}

}  // namespace
