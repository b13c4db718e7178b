/*
 * Checks the error texts and that a raised system error carries its translated number and its
 * location.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "kit/error.h"

TEST(ErrorTable, TextsAndErrnoMapping) {
  struct Case { int number; const char* text; } cases[] = {
      {53, "File not found"}, {62, "Input Past End"}, {6, "Overflow"}, {8, "Undefined error"}};
  for (const auto& c : cases) EXPECT_STREQ(ErrorText(c.number), c.text) << c.number;
  // EACCES and EROFS share number 70.
  struct Os { int os_errno; int number; } os[] = {
      {ENOENT, 53}, {ENOSPC, 61}, {EACCES, 70}, {ENOTDIR, 76}, {EROFS, 70}};
  for (const auto& o : os) EXPECT_EQ(ErrorFromErrno(o.os_errno), o.number) << o.os_errno;
}

TEST(ErrorTable, RaiseCarriesNumberAndLine) {
  try {
    RaiseErrno(ENOENT, 30, "DOOR.SYS");
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), 53);
    EXPECT_EQ(e.line(), 30);
  }
}
