#pragma once
// Shared set-up for the kit's unit tests: fresh process-wide state, a
// recording port for the caller's side, a fixed clock, and helpers to read
// the local screen model.
#include <gtest/gtest.h>

#include <string>

#include "dropfiles/caller_record.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_screen.h"
#include "kit/state/kit_state.h"
#include "testsupport/simulated_clock.h"
#include "testsupport/call_reset.h"
#include "testsupport/recording_port.h"

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCall();
    SetFakeClock(DateTime{1995, 3, 15, 21, 4, 33});
    port_ = &InstallRecordingPort();
    Caller.AnsiGraphics = -1;
    Caller.ColourAllowed = -1;
    Caller.LocalDisplay = -1;
    Caller.LocalMode = 0;
  }
  void TearDown() override { ResetCall(); }

  // What the caller received since the last call.
  std::string Sent() { return port_->TakeSent(); }

  // The characters of one row of the local screen.
  static std::string RowText(int row, int first = 1, int last = kScreenColumns) {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(Screen().GetCell(row, c).ch);
    return s;
  }
  static uint8_t AttrAt(int row, int column) { return Screen().GetCell(row, column).attr; }

  RecordingPort* port_ = nullptr;
};

// ESC, to keep expected byte streams readable.
inline std::string E(const std::string& rest) { return "\x1b" + rest; }
