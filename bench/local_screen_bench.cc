// Figures of the local screen: how fast the console interpreter takes the
// door's typical output, and what drawing on a sysop's terminal costs (time
// and bytes) for a full change, one changed cell and no change. Prints
// figures; asserts nothing.
#include <chrono>
#include <cstdio>
#include <string>

#include "kit/screen/local_screen.h"
#include "kit/screen/sysop_terminal.h"
#include "testsupport/test_pty.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// One screen's worth of positioned, coloured menu lines as the kit sends them.
std::string TypicalOutput() {
  // The text is built once, so the timed loop measures the interpreter and not string building.
  // Row 23 is the last, so its closing line feed moves the cursor to row 24.
  std::string out;
  for (int row = 1; row <= 23; ++row) {
    out += "\x1b[" + std::to_string(row) + ";5f\x1b[1;33;44m[\x1b[0m\x1b[1;31;44mS\x1b[0m\x1b[1;33;44m]";
    out += "elect a sighting to read \xC4\xC4\xC4\xC4 \xB0\xB1\xB2\xDB\x1b[0m\r\n";
  }
  return out;
}

void InterpreterThroughput() {
  const std::string chunk = TypicalOutput();
  // 64 MiB, or 67,108,864 bytes. Whole chunks are written, so the loop may overshoot by less than
  // one chunk; the rate therefore uses `written`.
  const size_t total = 64u << 20;
  LocalScreen& screen = Screen();
  auto start = Clock::now();
  size_t written = 0;
  while (written < total) {
    screen.Write(chunk);
    written += chunk.size();
  }
  double s = Seconds(start);
  std::printf("console interpreter: %.1f MB/s (%zu bytes in %.3f s)\n", written / s / 1e6, written, s);
}

void PresentCosts() {
  ScopedTerm term("xterm-256color");
  TestPty pty;
  if (!pty.ok() || !AttachSysopTerminal(pty.SlavePath())) {
    std::printf("sysop's terminal: no pseudo-terminal, skipped\n");
    return;
  }
  LocalScreen& screen = Screen();
  // Draws a known screen and lets its output drain before counting, so the first paint is not
  // charged to the full-change figure.
  screen.Reset();
  screen.Present();
  pty.Settle();

  const int rounds = 200;
  size_t before = pty.OutputSize();
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    // Both values step by one with `i`, so every cell differs from the round before: cell (1,1)
    // gets 0xB2, then 0xB3. Characters stay within 0xB0 to 0xD7.
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenColumns; ++c)
        screen.PutCell(r, c, static_cast<uint8_t>(0xB0 + (r + c + i) % 40),
                       static_cast<uint8_t>((r * c + i) & 0xFF));
    screen.Present();
  }
  // The clock is read before Settle, so waiting for the output is not timed; the byte count is
  // read after it, to include late output.
  double full = Seconds(start) / rounds;
  pty.Settle();
  double full_bytes = double(pty.OutputSize() - before) / rounds;

  before = pty.OutputSize();
  start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    // Successive letters always differ, even where Z wraps to A, so each Present has exactly one
    // changed cell.
    screen.PutCell(12, 40, static_cast<uint8_t>('A' + i % 26), 0x1E);
    screen.Present();
  }
  double one = Seconds(start) / rounds;
  pty.Settle();
  double one_bytes = double(pty.OutputSize() - before) / rounds;

  before = pty.OutputSize();
  start = Clock::now();
  // Ten times the rounds, 2000 calls, because a single idle call is short to time.
  for (int i = 0; i < rounds * 10; ++i) screen.Present();
  double none = Seconds(start) / (rounds * 10);
  pty.Settle();
  double none_bytes = double(pty.OutputSize() - before) / (rounds * 10);

  DetachSysopTerminal();
  std::printf("present, whole screen changed: %.3f ms, %.0f bytes\n", full * 1e3, full_bytes);
  std::printf("present, one cell changed:     %.3f ms, %.1f bytes\n", one * 1e3, one_bytes);
  std::printf("present, nothing changed:      %.4f ms, %.2f bytes\n", none * 1e3, none_bytes);
}

}  // namespace

int main() {
  // Runs before any terminal is attached, so this figure covers Write alone.
  InterpreterThroughput();
  PresentCosts();
  return 0;
}
