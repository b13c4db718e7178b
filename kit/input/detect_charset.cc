#include "kit/input/detect_charset.h"

#include <string>

#include "dropfiles/caller_record.h"
#include "kit/input/input_wait.h"
#include "kit/line/remote.h"
#include "kit/state/call_state.h"
#include "platform/clock.h"

namespace {

constexpr int kProbeMilliseconds = 2000;
// CR, U+2500 (a box line, E2 94 80), then the cursor position request.
constexpr const char* kProbe = "\r\xE2\x94\x80\x1b[6n";
constexpr const char* kWipe = "\r   \r";

// What arrives up to and including the report's "R", or "" at the time limit.
std::string AwaitReport() {
  std::string got;
  const int64_t deadline = MonotonicMilliseconds() + kProbeMilliseconds;
  for (;;) {
    for (int c; (c = Port()->ReadChar()) != 0;) {
      NoteInputTaken();
      got += static_cast<char>(c);
      if (c == 'R' && got.find("\x1b[") != std::string::npos) return got.substr(got.rfind("\x1b["));
      if (got.size() > 64) got.erase(0, got.size() - 32);
    }
    if (Port()->CarrierLost()) return {};
    int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0) return {};
    WaitForPort(static_cast<int>(left));
  }
}

}  // namespace

void ApplyCharsetChoice() { Call.CallerUtf8 = Call.CharsetChoice == 2 ? 1 : 0; }

int ReportedColumn(const std::string& report) {
  size_t semi = report.find(';');
  if (report.rfind("\x1b[", 0) != 0 || semi == std::string::npos || report.back() != 'R') return 0;
  int column = 0;
  for (size_t i = semi + 1; i + 1 < report.size(); ++i) {
    if (report[i] < '0' || report[i] > '9' || column > 999) return 0;
    column = column * 10 + (report[i] - '0');
  }
  return column;
}

void DetectCallerCharset() {
  if (Call.CharsetChoice != 0 || Caller.LocalMode == 1 || !Port()) return;
  Call.CallerUtf8 = 0;  // the probe's bytes go out as they are
  Port()->EmptyReceiveBuffer();
  Port()->SendString(kProbe);
  const int moved = ReportedColumn(AwaitReport()) - 1;
  Port()->SendString(kWipe);
  Port()->EmptyReceiveBuffer();
  Call.CallerUtf8 = moved == 1 || moved == 2 ? 1 : 0;
}
