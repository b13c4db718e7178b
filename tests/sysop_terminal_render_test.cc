// The sysop's terminal as a real terminal shows it: what the door draws on a
// pty is read back through a terminal emulator and must be the local screen
// model cell for cell (glyph, colours, blink), after a whole draw and after
// many partial redraws of what changed.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kit/screen/cp437.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/sysop_terminal.h"
#include "support/virtual_terminal.h"
#include "testsupport/test_pty.h"

namespace {

// PC colour order to the terminal's (the swap is its own inverse).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Mode {
  const char* type;
  bool sixteen;  // bright colours as colours 8-15, else as bold
};

class Renderer {
 public:
  explicit Renderer(const Mode& mode) : mode_(mode), term_(mode.type), vt_(25, 80, VirtualTerminal::Encoding::kUtf8) {}
  bool Attach() { return pty_.ok() && AttachSysopTerminal(pty_.SlavePath()); }

  // Draws and feeds everything new to the emulator.
  void Present() {
    Screen().Present();
    pty_.Settle(60);
    std::string all = pty_.Output();
    vt_.Feed(std::string_view(all).substr(fed_));
    fed_ = all.size();
  }

  // Every cell of the model against the emulator's screen.
  void ExpectSameAsModel(const std::string& when) {
    const LocalScreen& s = Screen();
    int mismatches = 0;
    for (int r = 1; r <= kScreenRows && mismatches < 5; ++r) {
      for (int c = 1; c <= kScreenColumns && mismatches < 5; ++c) {
        Cell cell = s.GetCell(r, c);
        VirtualTerminal::CellInfo shown = vt_.Cell(r, c);
        std::string glyph;
        AppendUtf8(glyph, Cp437ToUnicode(cell.ch));
        std::string text = shown.text.empty() ? " " : shown.text;
        int fg = cell.attr & 0x0F;
        int bg = (cell.attr >> 4) & 0x07;
        int want_fg = kPcToAnsi[fg & 7] + (mode_.sixteen ? (fg & 8) : 0);
        bool want_bold = !mode_.sixteen && (fg & 8);
        bool ok = text == glyph && shown.fg == want_fg && shown.bg == kPcToAnsi[bg] &&
                  shown.blink == ((cell.attr & 0x80) != 0) && shown.bold == want_bold;
        if (!ok) {
          ++mismatches;
          ADD_FAILURE() << mode_.type << " " << when << ": cell " << r << "," << c << " byte "
                        << int(cell.ch) << " attr " << int(cell.attr) << " shown '" << text
                        << "' fg " << shown.fg << " bg " << shown.bg << " blink " << shown.blink
                        << " bold " << shown.bold;
        }
      }
    }
    if (s.CursorVisible()) {
      EXPECT_EQ(vt_.CursorRow(), s.CursorRow()) << mode_.type << " " << when;
      EXPECT_EQ(vt_.CursorColumn(), s.CursorColumn()) << mode_.type << " " << when;
    }
  }

 private:
  Mode mode_;
  ScopedTerm term_;
  TestPty pty_;
  VirtualTerminal vt_;
  size_t fed_ = 0;
};

TEST(SysopTerminalRender, TheTerminalShowsTheModelCellForCell) {
  const Mode modes[] = {{"xterm-256color", true}, {"xterm", false}};
  for (const Mode& mode : modes) {
    Screen().Reset();
    Renderer renderer(mode);
    ASSERT_TRUE(renderer.Attach()) << mode.type;
    std::mt19937 random(42);
    LocalScreen& s = Screen();

    // Every byte and every attribute at least once.
    for (int i = 0; i < kScreenRows * kScreenColumns; ++i)
      s.PutCell(i / kScreenColumns + 1, i % kScreenColumns + 1, static_cast<uint8_t>(i % 256),
                static_cast<uint8_t>((i * 7) % 256));
    renderer.Present();
    renderer.ExpectSameAsModel("whole screen");

    for (int round = 0; round < 25; ++round) {
      int changes = static_cast<int>(random() % 60);
      for (int i = 0; i < changes; ++i)
        s.PutCell(static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1,
                  static_cast<uint8_t>(random()), static_cast<uint8_t>(random()));
      if (round % 5 == 0) {
        // Console output too: colours, text that scrolls the window.
        s.Write("\x1b[23;1H\x1b[1;33;44mscrolling line " + std::to_string(round) + "\r\n\x1b[0m");
      }
      s.SetCursor(static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1);
      renderer.Present();
      renderer.ExpectSameAsModel("round " + std::to_string(round));
    }
    DetachSysopTerminal();
  }
  Screen().Reset();
}

}  // namespace
