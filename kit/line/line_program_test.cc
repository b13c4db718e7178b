#include "kit/line/line_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"

namespace {

std::string ReadAvailable(int fd) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 300) <= 0 || !(p.revents & POLLIN)) return out;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return out;
    out.append(buffer, static_cast<size_t>(n));
  }
}

TEST(LineProgramTest, ProgramTalksOnTheUartLineAndTheDoorKeepsIt) {
  int master, slave;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  setenv("ZARK_COM2", name, 1);
  OpenSerialPort(2, 0, 0, kBothHandshakes, false);
  int line = Port()->PollDescriptor();
  int flags_before = fcntl(line, F_GETFL);
  // The caller's answer is there before the program reads it.
  ASSERT_EQ(write(master, "ack\n", 4), 4);
  RunResult r = RunOnCallersLine(
      {"/bin/sh", "-c", "read answer; printf 'sent %s %s (%s)' \"$1\" \"$2\" \"$answer\"; echo oops >&2",
       "zdown.bat", " 2", "C:\\FILES\\A B.ZIP"});
  EXPECT_TRUE(r.Succeeded()) << static_cast<int>(r.outcome) << " " << r.error;
  EXPECT_EQ(ReadAvailable(master), "sent  2 C:\\FILES\\A B.ZIP (ack)")
      << "arguments as given, error output not on the line";
  EXPECT_EQ(fcntl(line, F_GETFL), flags_before);
  Port()->SendString("door again");
  FlushRemote();
  EXPECT_EQ(ReadAvailable(master), "door again");
  CloseSerialPort();
  unsetenv("ZARK_COM2");
  close(master);
  close(slave);
}

TEST(LineProgramTest, WithoutAPortTheProgramStillRuns) {
  CloseSerialPort();
  RunResult r = RunOnCallersLine({"/bin/sh", "-c", "read x; exit 4"});
  EXPECT_EQ(r.outcome, RunOutcome::kExited);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(RunOnCallersLine({"./xdown.bat", "1", "f"}, "/").outcome, RunOutcome::kNotFound);
}

}  // namespace
