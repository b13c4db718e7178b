// A display file from the door's directory, shown to a caller.
// Invariant: the caller gets the file's bytes as stored, from its start
// (whole, or cut where the file ends its text), and the local screen's
// cursor stays inside the window; the cursor-move check never reads past
// a line.
#include <unistd.h>

#include <string>

#include "dropfiles/caller_record.h"
#include "fuzz/fuzz_support.h"
#include "kit/input/show_file.h"
#include "kit/screen/local_screen.h"
#include "platform/error.h"
#include "testsupport/call_reset.h"
#include "testsupport/recording_port.h"
#include "testsupport/simulated_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool inside = chdir(ScratchFolder().c_str()) == 0;
  FUZZ_CHECK(inside, ScratchFolder());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ResetCall();
  SetFakeClock(DateTime{1995, 3, 15, 21, 4, 33});
  RecordingPort& port = InstallRecordingPort();
  Caller.AnsiGraphics = -1;
  Caller.ColourAllowed = -1;
  Caller.LocalDisplay = -1;
  Caller.LocalMode = 0;
  WriteScratchFile("SHOWN.ANS", bytes);
  ShowFile("SHOWN.ANS");
  const std::string& sent = port.Sent();
  FUZZ_CHECK(bytes.compare(0, sent.size(), sent) == 0 && sent.size() <= bytes.size(),
             "sent " + Visible(sent) + "\nfile " + Visible(bytes));
  FUZZ_CHECK(Screen().CursorRow() >= 1 && Screen().CursorRow() <= kWindowRows, Visible(bytes));
  MovesCursor(bytes);
  ResetCall();
  return 0;
}
