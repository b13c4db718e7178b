#include "kit/line/line_program.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace {

// A relay that answers the program and keeps what it wrote.
struct Echo {
  std::string got;
  std::string answer;
  void Step(int fd, int max_ms) {
    if (!answer.empty()) {
      ssize_t n = write(fd, answer.data(), answer.size());
      if (n > 0) answer.erase(0, static_cast<size_t>(n));
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, max_ms) <= 0) return;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
  }
};

TEST(LineProgramTest, TheProgramTalksOnTheDoorsChannel) {
  Echo echo;
  echo.answer = "ack\n";
  std::string left;
  ChannelRun run;
  run.argv = {"/bin/sh",
              "-c",
              "read answer; printf 'sent %s %s (%s)' \"$1\" \"$2\" \"$answer\"; echo oops >&2; "
              "stty raw 2>/dev/null; printf ' last'",
              "zdown.bat",
              " 2",
              "C:\\FILES\\A B.ZIP"};
  run.relay = [&](int fd, int ms) { echo.Step(fd, ms); };
  run.leftover = [&](std::string_view bytes) { left.append(bytes); };
  RunResult r = RunOnChannel(run);
  EXPECT_TRUE(r.Succeeded()) << static_cast<int>(r.outcome) << " " << r.error;
  // Arguments as given, error output not on the channel, and the last bytes
  // (written just before the end) handed over after it.
  EXPECT_EQ(echo.got + left, "sent  2 C:\\FILES\\A B.ZIP (ack) last");
}

TEST(LineProgramTest, OutcomesOfProgramsThatCannotRunOrMustStop) {
  ChannelRun missing;
  missing.argv = {"./xdown.bat", "1", "f"};
  missing.directory = "/";
  EXPECT_EQ(RunOnChannel(missing).outcome, RunOutcome::kNotFound);

  ChannelRun stubborn;
  stubborn.argv = {"/bin/sh", "-c", "trap '' HUP TERM; while :; do sleep 1; done"};
  // Asked to stop once it has had time to set its traps.
  const auto asked = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  stubborn.stop_requested = [asked] { return std::chrono::steady_clock::now() > asked; };
  RunResult r = RunOnChannel(stubborn);
  EXPECT_EQ(r.outcome, RunOutcome::kSignalled);
  EXPECT_EQ(r.signal, SIGKILL);
}

}  // namespace
