#include "kit/input/detect_charset.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dropfiles/caller_record.h"
#include "kit/input/input_wait.h"
#include "kit/line/remote.h"
#include "kit/state/call_state.h"
#include "platform/clock.h"

namespace {

constexpr int kProbeMilliseconds = 2000;
// Waits are cut into slices: each look at the carrier also keeps a pty raw
// that a telnet server cooked meanwhile, which frees an answer held there.
constexpr int64_t kSliceMilliseconds = 100;
// CR, a position request, U+28FF (a braille cell: narrow everywhere, and its
// bytes E2 A3 BF are three printing characters in the PC set and in Latin-1
// alike), and a second request.
constexpr const char* kProbe = "\r\x1b[6n\xE2\xA3\xBF\x1b[6n";
constexpr const char* kWipe = "\r   \r";

// The row of a position report ESC [ row ; column R, or 0.
int ReportedRow(const std::string& report) {
  int row = 0;
  for (size_t i = 2; i < report.size() && report[i] != ';'; ++i) {
    if (report[i] < '0' || report[i] > '9' || row > 999) return 0;
    row = row * 10 + (report[i] - '0');
  }
  return row;
}

// The columns of the position reports that arrive until the two answers to
// this probe are in, or the time is up. The probe starts with CR, so its
// answers are two reports from one row, the first at column 1; a report
// still owed to an earlier request (the ANSI probe's, the BBS's own) comes
// before them and is passed over, and one later still is dropped at the
// first prompt.
std::vector<int> AwaitReports() {
  std::vector<int> columns;
  std::vector<int> rows;
  std::string report;
  const int64_t deadline = MonotonicMilliseconds() + kProbeMilliseconds;
  for (;;) {
    for (int c; (c = Port()->ReadChar()) != 0;) {
      NoteInputTaken();
      if (c == 0x1b) report.clear();
      report += static_cast<char>(c);
      if (report.size() > 16) report.clear();
      if (c == 'R' && report[0] == 0x1b) {
        columns.push_back(ReportedColumn(report));
        rows.push_back(ReportedRow(report));
        report.clear();
      }
    }
    const size_t n = columns.size();
    if (n >= 2 && columns[n - 2] == 1 && rows[n - 2] != 0 && rows[n - 2] == rows[n - 1])
      return columns;
    if (Port()->CarrierLost()) return {};
    const int64_t now = MonotonicMilliseconds();
    if (now >= deadline) return columns;
    WaitForPort(static_cast<int>(std::min<int64_t>(deadline - now, kSliceMilliseconds)));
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

bool SwallowLateReport(int c) {
  auto& late = Call.LateReport;
  if (!late.Armed) return false;
  switch (late.State) {
    case 0:
      if (c != 0x1b) return false;
      late.State = 1;
      return true;
    case 1: late.State = c == '[' ? 2 : 0; return c == '[';
    default:
      if ((c >= '0' && c <= '9') || c == ';') return true;
      late.State = 0;
      if (c != 'R') return false;
      late.Armed = false;
      return true;
  }
}

void DetectCallerCharset() {
  if (Call.CharsetChoice != 0 || Caller.LocalMode == 1 || !Port()) return;
  Call.CallerUtf8 = 0;  // the probe's bytes go out as they are
  Port()->EmptyReceiveBuffer();
  Port()->SendString(kProbe);
  const std::vector<int> columns = AwaitReports();
  const size_t n = columns.size();
  const int moved = n >= 2 && columns[n - 2] > 0 && columns[n - 1] > 0 ? columns[n - 1] - columns[n - 2] : 0;
  Port()->SendString(kWipe);
  Port()->EmptyReceiveBuffer();
  Call.CallerUtf8 = moved == 1 || moved == 2 ? 1 : 0;
  // A terminal slower than the probe's wait answers at the first prompt.
  Call.LateReport = {};
  Call.LateReport.Armed = true;
}
