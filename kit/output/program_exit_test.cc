/*
 * Checks both endings of EndProgram: the thrown status and the real exit.
 */
#include "kit/output/program_exit.h"

#include <gtest/gtest.h>

TEST(ProgramExit, ThrowsTheStatusWhenTestsAskForIt) {
  SetEndProgramThrows(true);
  try {
    EndProgram(3);
    FAIL();
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.status, 3);
  }
  // The death test below needs the real exit.
  SetEndProgramThrows(false);
}

TEST(ProgramExitDeath, ExitsWithTheStatus) {
  EXPECT_EXIT(EndProgram(4), testing::ExitedWithCode(4), "");
}
