/*
 * Runs the monitor messages through both directions in memory, with no socket. The tests cover
 * cutting messages out of a byte stream, rebuilding a screen from a chain of diffs, refusing
 * malformed frames without touching the screen, and the node details. ApplyFrame wants a bare
 * payload, so frames are either passed through TakeMessage or have kHeaderSize bytes cut off
 * first.
 */
#include "kit/screen/monitor_protocol.h"

#include <gtest/gtest.h>

#include <random>

namespace {

monitor::Cells Blank() {
  monitor::Cells cells;
  cells.fill(Cell{});
  return cells;
}

TEST(MonitorProtocol, MessagesComeOffTheStreamWholeAndInOrder) {
  // The key starts with a zero byte, so its length is given explicitly; a plain literal would end
  // there. The 300-byte payload needs the high length byte as well.
  std::string stream = monitor::Encode(monitor::kKey, std::string("\0\x48", 2)) +
                       monitor::Encode(monitor::kAttach, "") + monitor::Encode(monitor::kInfo, std::string(300, 'x'));
  // Byte by byte: nothing until a message is whole.
  std::string buffer;
  std::vector<monitor::Message> got;
  for (char c : stream) {
    buffer.push_back(c);
    while (auto m = monitor::TakeMessage(buffer)) got.push_back(*m);
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, monitor::kKey);
  EXPECT_EQ(got[0].payload, std::string("\0\x48", 2));
  EXPECT_EQ(got[1].type, monitor::kAttach);
  EXPECT_EQ(got[1].payload, "");
  EXPECT_EQ(got[2].payload.size(), 300u);
  EXPECT_TRUE(buffer.empty());
}

TEST(MonitorProtocol, DiffsRebuildTheScreen) {
  // Random changes of every size, from one cell to the whole screen, and a
  // cursor that moves; the far side always ends with the same screen.
  std::mt19937 random(7);
  // The far screen is never reset between rounds, so a cell missed in one diff would show up in a
  // later comparison too.
  monitor::Cells sent = Blank(), far = Blank();
  monitor::Cursor far_cursor;
  // Both sides must start from the same screen before the first diff.
  ASSERT_TRUE(monitor::ApplyFrame(monitor::kFullFrame,
                                  monitor::FullFrame(sent, {}).substr(monitor::kHeaderSize), far, far_cursor));
  for (int round = 0; round < 200; ++round) {
    monitor::Cells next = sent;
    // Every tenth round draws 2000 positions, which may repeat, to get long runs; the others
    // change 0 to 39 cells, so the empty diff can come up as well.
    int changes = round % 10 == 0 ? 2000 : static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) {
      size_t at = random() % next.size();
      next[at] = Cell{static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
    }
    monitor::Cursor cursor{static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1, round % 3 != 0};
    std::string frame = monitor::DiffFrame(sent, next, cursor);
    std::string buffer = frame;
    auto message = monitor::TakeMessage(buffer);
    ASSERT_TRUE(message);
    ASSERT_TRUE(monitor::ApplyFrame(message->type, message->payload, far, far_cursor)) << round;
    EXPECT_TRUE(far == next) << round;
    EXPECT_EQ(far_cursor, cursor);
    sent = next;
  }
  // A single changed cell costs a few bytes, not a screen.
  monitor::Cells one = sent;
  // Flipping one bit makes sure the cell differs, whatever the random rounds left there.
  one[1000].ch ^= 1;
  // The message takes 11 bytes: 3 of header, 3 of cursor, 3 of run header and 2 for the cell.
  EXPECT_LT(monitor::DiffFrame(sent, one, {}).size(), 16u);
}

TEST(MonitorProtocol, MalformedFramesLeaveTheScreenAlone) {
  monitor::Cells before = Blank();
  before[5] = Cell{'A', 0x1e};
  const monitor::Cursor cursor{4, 9, true};
  std::string full = monitor::FullFrame(before, cursor).substr(monitor::kHeaderSize);
  // Cursor at row 2, column 3 and visible, then one run: first cell 0, count 1, character Z with
  // attribute byte z.
  std::string good_diff = std::string("\x02\x03\x01", 3) + std::string("\x00\x00\x01", 3) + "Zz";
  // Each payload breaks one rule. In the run past the last cell, cf 07 is cell 1999, so a count of
  // 2 reaches 2001 on a screen of 2000 cells. The good run before half a header would change cell
  // 0 if runs were applied as they were read.
  struct Case {
    const char* what;
    char type;
    std::string payload;
  } cases[] = {
      {"empty", monitor::kDiffFrame, ""},
      {"cursor on row 0", monitor::kDiffFrame, std::string("\x00\x03\x01", 3)},
      {"cursor past column 80", monitor::kDiffFrame, std::string("\x02\x51\x01", 3)},
      {"full frame one cell short", monitor::kFullFrame, full.substr(0, full.size() - 2)},
      {"run past the last cell", monitor::kDiffFrame, std::string("\x02\x03\x01\xcf\x07\x02", 6) + "aabb"},
      {"run shorter than its count", monitor::kDiffFrame, std::string("\x02\x03\x01\x00\x00\x02", 6) + "aa"},
      {"run of no cells", monitor::kDiffFrame, std::string("\x02\x03\x01\x00\x00\x00", 6)},
      {"good run then half a header", monitor::kDiffFrame, good_diff + std::string("\x01", 1)},
      {"not a frame", monitor::kInfo, good_diff},
  };
  for (const auto& c : cases) {
    monitor::Cells cells = before;
    monitor::Cursor at = cursor;
    EXPECT_FALSE(monitor::ApplyFrame(c.type, c.payload, cells, at)) << c.what;
    EXPECT_TRUE(cells == before) << c.what;
    EXPECT_EQ(at, cursor) << c.what;
  }
  // The same good diff is accepted on its own, so the refusals above come from what was added or
  // from the type.
  monitor::Cells cells = before;
  monitor::Cursor at = cursor;
  ASSERT_TRUE(monitor::ApplyFrame(monitor::kDiffFrame, good_diff, cells, at));
  EXPECT_EQ(cells[0].ch, 'Z');
  EXPECT_EQ(at, (monitor::Cursor{2, 3, true}));
}

TEST(MonitorProtocol, NodeInfo) {
  monitor::NodeInfo info{3, "ADA\tWATCHER", 57, "Your choice?"};
  auto back = monitor::DecodeInfo(monitor::EncodeInfo(info));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->node, 3);
  EXPECT_EQ(back->caller, "ADA WATCHER") << "a tab in a field cannot split it";
  EXPECT_EQ(back->minutes_left, 57);
  EXPECT_EQ(back->where, "Your choice?");
  // In turn: no fields, too few tabs, a node that is no number, minutes that are no number, and a
  // missing last tab.
  for (const char* bad : {"", "3\tA", "x\tA\t5\tw", "3\tA\tfive\tw", "3\tA\t5"})
    EXPECT_FALSE(monitor::DecodeInfo(bad)) << bad;
  EXPECT_EQ(monitor::SocketPath(12), "NODES/12.sock");
}

}  // namespace
