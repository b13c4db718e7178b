// The ANSI probe: a terminal that understands ANSI answers the cursor
// position request with ESC [ row ; column R.
#include "kit/input/detect_ansi.h"

#include "dropfiles/caller_record.h"
#include "kit/input/carrier_lost.h"
#include "kit/input/detect_charset.h"
#include "kit/input/input_wait.h"
#include "kit/line/remote.h"
#include "kit/state/call_state.h"
#include "platform/clock.h"

namespace {

constexpr int kProbeMilliseconds = 2000;
// After the "[" the rest of the report follows at once; it is not input.
constexpr int kReportTailMilliseconds = 300;
constexpr int64_t kSliceMilliseconds = 100;

// Reads what arrives until `stop` is seen or `ms` pass; true when seen.
bool AwaitChar(char stop, int ms) {
  const int64_t deadline = MonotonicMilliseconds() + ms;
  for (;;) {
    for (int c; (c = Port()->ReadChar()) != 0;) {
      NoteInputTaken();
      if (c == static_cast<unsigned char>(stop)) return true;
    }
    if (Port()->CarrierLost()) return false;
    // The carrier check reads the line too: what it took in is not waited for.
    if (Port()->CharsWaiting() > 0) continue;
    int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0) return false;
    // In slices: each carrier look keeps a pty raw that a telnet server
    // cooked meanwhile, which frees an answer held in its line editing.
    WaitForPort(static_cast<int>(left < kSliceMilliseconds ? left : kSliceMilliseconds));
  }
}

}  // namespace

void DetectAnsi() {
  if (Caller.LocalMode == 1) {
    Caller.AnsiGraphics = -1;
    return;
  }
  if (!Port()) return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Port()->EmptyReceiveBuffer();
    Port()->SendString("\x1b[6n");
    if (AwaitChar('[', kProbeMilliseconds)) {
      Caller.AnsiGraphics = -1;
      AwaitChar('R', kReportTailMilliseconds);
      Port()->EmptyReceiveBuffer();
      // Only a terminal that answers can say how wide a character is.
      DetectCallerCharset();
      // The unanswered first request may be answered at the first prompt.
      if (attempt > 0) Call.LateReport.Armed = true;
      return;
    }
  }
}
