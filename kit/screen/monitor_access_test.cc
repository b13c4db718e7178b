/*
 * Checks the access rule as a table of plain values, with no socket or account lookup, and then
 * the reading of group names and numbers.
 */
#include "kit/screen/monitor_access.h"

#include <gtest/gtest.h>

namespace {

TEST(MonitorAccess, TheDoorsUserRootOrTheSysopsGroup) {
  constexpr uid_t kDoor = 1000;
  struct Case {
    const char* what;
    uid_t uid;
    gid_t gid;
    bool listed;
    std::optional<gid_t> group;
    bool allowed;
  } cases[] = {
      {"the door's own user", kDoor, 1000, false, std::nullopt, true},
      {"root", 0, 0, false, std::nullopt, true},
      {"another user, no group set", 1001, 1001, false, std::nullopt, false},
      {"another user with the door's group but none set", 1001, 1000, false, std::nullopt, false},
      {"another user whose own group is the sysop's", 1001, 50, false, 50, true},
      {"another user listed in the sysop's group", 1001, 1001, true, 50, true},
      {"another user outside the sysop's group", 1001, 1001, false, 50, false},
  };
  // The rows share one expectation, so the row's text tells which case failed.
  for (const auto& c : cases)
    EXPECT_EQ(MonitorPeerAllowed(c.uid, c.gid, c.listed, kDoor, c.group), c.allowed) << c.what;
}

TEST(MonitorAccess, GroupByNameOrNumber) {
  EXPECT_EQ(GroupByNameOrNumber("0"), gid_t{0});
  // Needs a group named root with id 0 on the machine that runs the test.
  EXPECT_EQ(GroupByNameOrNumber("root"), gid_t{0});
  // A number is taken as it stands; no group with that id has to exist.
  EXPECT_EQ(GroupByNameOrNumber("4242"), gid_t{4242});
  EXPECT_FALSE(GroupByNameOrNumber(""));
  EXPECT_FALSE(GroupByNameOrNumber("no-such-group-here"));
}

}  // namespace
