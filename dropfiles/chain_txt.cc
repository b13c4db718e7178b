// CHAIN.TXT. BBSes write it in two layouts that agree on lines 1-19: the
// published table (two log-file lines, 19 and 20; 31 lines) and the one the
// format's own BBS writes (one log-file line; 20 is the speed or "KB", then
// the com port, and more lines after 31: 37 in all, or 30 from another
// BBS). Line 20 being "KB" or a number tells them apart. Times are in
// seconds there; the kit counts minutes.
//
// Every line goes back exactly as read, however many there are, but the
// security level and the seconds left when the call changed them.
#include <cctype>

#include "dropfiles/caller_conversions.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_text_file.h"
#include "dropfiles/field_layout.h"
#include "platform/ascii_case.h"

namespace {

using C = CallerRecord;

constexpr int kSecurityLine = 11;
constexpr int kSecondsLeftLine = 16;
// The line that is a log file's name in the table and the speed in the
// one-log layout.
constexpr int kLayoutLine = 20;

void AnsiLine(const std::string& text) {
  int16_t flag = ToInt32(text) == 1 ? -1 : 0;
  Caller.GraphicsText = text;
  Caller.AnsiGraphics = flag;
  Caller.ColourAllowed = flag;
}

// "KB" is a caller at the local keyboard; any other text is the baud rate.
void BaudLine(const std::string& text) {
  Caller.ConnectSpeed = UpperAscii(text) == "KB" ? "LOCAL" : text;
  Caller.PortSpeed = Caller.ConnectSpeed;
}

// The one-log layout's line 31: the speed between computer and modem.
void ComSpeedLine(const std::string& text) {
  if (ToInt32(text) > 0) Caller.PortSpeed = text;
}

// Com port 0 is usual for a telnet caller: the line is then the door's
// standard input and output (/FD), never a reason to make the call local.
void ComPortLine(const std::string& text) {
  int16_t port = ToInt16(text);
  Caller.ComPort = port >= 1 && port <= 15 ? port : 0;
  Caller.ComPortText = "COM" + std::to_string(Caller.ComPort) + ":";
}

void SecondsLeftLine(const std::string& text) {
  Caller.TimeLeftMinutes = FitInt16(ToInt32(text) / 60);
}

// Seconds past midnight of the logon.
void LogonLine(const std::string& text) {
  int32_t seconds = ToInt32(text);
  if (seconds < 0 || seconds >= 86400) seconds = 0;
  int minute = seconds / 60;
  std::string hhmm = (minute / 60 < 10 ? "0" : "") + std::to_string(minute / 60) + ":" +
                     (minute % 60 < 10 ? "0" : "") + std::to_string(minute % 60);
  SetLogonTime(hhmm);
}

// MM/DD/YY as the kit's MM-DD-YY.
void LastOnLine(const std::string& text) {
  std::string date = text;
  for (char& c : date)
    if (c == '/') c = '-';
  Caller.LastDateOn = date;
}

// Lines 1-19: the same in both layouts.
const LineReadRule kCommonLines[] = {
    {1, LineIn::Number, &C::UserRecordNumber},
    {2, LineIn::Text, &C::Alias},
    {3, LineIn::Text, &C::UserName},
    {8, LineIn::Rule, {}, LastOnLine},
    {10, LineIn::Number, &C::PageLength},
    {kSecurityLine, LineIn::Number, &C::SecurityLevel},
    {14, LineIn::Rule, {}, AnsiLine},
    {kSecondsLeftLine, LineIn::Rule, {}, SecondsLeftLine},
};

// The published table: log files on 19 and 20, "8N1" on 31.
const LineReadRule kTableLines[] = {
    {21, LineIn::Rule, {}, BaudLine},
    {22, LineIn::Rule, {}, ComPortLine},
    {25, LineIn::Rule, {}, LogonLine},
    {27, LineIn::Number, &C::TotalUploadK},
    {28, LineIn::Number, &C::Uploads},
    {29, LineIn::Number, &C::TotalDownloadK},
    {30, LineIn::Number, &C::Downloads},
};

// One log file on 19: 22 the system's name, 23 the sysop, 25 seconds on so
// far, 30 "8N1", 32 the network node; none of them the door's business.
const LineReadRule kOneLogLines[] = {
    {20, LineIn::Rule, {}, BaudLine},
    {21, LineIn::Rule, {}, ComPortLine},
    {24, LineIn::Rule, {}, LogonLine},
    {26, LineIn::Number, &C::TotalUploadK},
    {27, LineIn::Number, &C::Uploads},
    {28, LineIn::Number, &C::TotalDownloadK},
    {29, LineIn::Number, &C::Downloads},
    {31, LineIn::Rule, {}, ComSpeedLine},
};

bool IsSpeedLine(const std::string& text) {
  if (UpperAscii(text) == "KB") return true;
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string KeptLine(int line) {
  auto it = Caller.KeptLines.find(line);
  return it == Caller.KeptLines.end() ? std::string() : it->second;
}

}  // namespace

void ReadChainTxt(const std::string& path, DropReadOutcome&) {
  std::string file = ExistingDropFile(path, drop_location::kChainTxt);
  std::vector<std::string> as_read = ReadAllLines(file, false);
  std::vector<std::string> lines;
  for (const auto& line : as_read) lines.push_back(TrimBlanks(line));
  ApplyLineLayout(kCommonLines, lines);
  const bool one_log = lines.size() >= kLayoutLine && IsSpeedLine(lines[kLayoutLine - 1]);
  if (one_log) ApplyLineLayout(kOneLogLines, lines);
  else ApplyLineLayout(kTableLines, lines);
  for (size_t i = 0; i < as_read.size(); ++i)
    Caller.KeptLines[static_cast<int>(i + 1)] = as_read[i];
  Caller.LocalDisplay = -1;
}

void WriteChainTxt(const std::string& path) {
  int count = Caller.KeptLines.empty() ? 0 : Caller.KeptLines.rbegin()->first;
  std::vector<std::string> lines;
  for (int line = 1; line <= count; ++line) lines.push_back(KeptLine(line));
  auto put = [&](int line, const std::string& text) {
    if (static_cast<int>(lines.size()) < line) lines.resize(static_cast<size_t>(line));
    lines[static_cast<size_t>(line - 1)] = text;
  };
  const std::string security = TrimBlanks(KeptLine(kSecurityLine));
  if (ToInt32(security) != Caller.SecurityLevel)
    put(kSecurityLine, std::to_string(Caller.SecurityLevel));
  // The minutes the call used (or the sysop gave) off the seconds the BBS
  // wrote, so that a call that changed nothing gives its line back as is.
  const int32_t minutes_off = Caller.TimeLeftMinutes - Caller.TimeLeft;
  if (minutes_off != 0) {
    const int64_t as_read = ToInt32(TrimBlanks(KeptLine(kSecondsLeftLine)));
    int64_t seconds = as_read - minutes_off * 60LL;
    if (seconds < 0) seconds = 0;
    put(kSecondsLeftLine, std::to_string(seconds));
  }
  WriteDropLines(DropFileForWriting(path), lines);
}
