/*
 * The guard runs in a forked child, which reports through its exit status, so the test runner
 * keeps its own standard descriptors.
 */
#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(StandardDescriptors, ClosedOnesAreFilledTheWrongWayRound) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(0);
    close(1);
    GuardStandardDescriptors();
    int in = fcntl(0, F_GETFL), out = fcntl(1, F_GETFL);
    bool ok = in != -1 && out != -1 && (in & O_ACCMODE) == O_WRONLY && (out & O_ACCMODE) == O_RDONLY;
    // A file opened now does not take a standard number.
    int fd = open("/dev/null", O_RDONLY);
    // _exit skips the stdio flush and exit handlers inherited from the parent.
    _exit(ok && fd > 2 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
