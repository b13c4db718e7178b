// CHAIN.TXT: 31 lines. Times are in seconds there; the kit counts minutes.
// The security level and the time left go back, every other line as read.
#include "dropfiles/caller_conversions.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_text_file.h"
#include "dropfiles/field_layout.h"
#include "platform/ascii_case.h"

namespace {

using C = CallerRecord;

constexpr int kLines = 31;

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

const LineReadRule kRead[] = {
    {1, LineIn::Number, &C::UserRecordNumber},
    {2, LineIn::Text, &C::Alias},
    {3, LineIn::Text, &C::UserName},
    {4, LineIn::Kept},
    {5, LineIn::Kept},
    {6, LineIn::Kept},
    {7, LineIn::Kept},
    {8, LineIn::Kept},
    {8, LineIn::Rule, {}, LastOnLine},
    {9, LineIn::Kept},
    {10, LineIn::Kept},
    {10, LineIn::Number, &C::PageLength},
    {11, LineIn::Number, &C::SecurityLevel},
    {12, LineIn::Kept},
    {13, LineIn::Kept},
    {14, LineIn::Kept},
    {14, LineIn::Rule, {}, AnsiLine},
    {15, LineIn::Kept},
    {16, LineIn::Rule, {}, SecondsLeftLine},
    {17, LineIn::Kept},
    {18, LineIn::Kept},
    {19, LineIn::Kept},
    {20, LineIn::Kept},
    {21, LineIn::Kept},
    {21, LineIn::Rule, {}, BaudLine},
    {22, LineIn::Kept},
    {22, LineIn::Rule, {}, ComPortLine},
    {23, LineIn::Kept},
    {24, LineIn::Kept},
    {25, LineIn::Kept},
    {25, LineIn::Rule, {}, LogonLine},
    {26, LineIn::Kept},
    {27, LineIn::Number, &C::TotalUploadK},
    {28, LineIn::Number, &C::Uploads},
    {29, LineIn::Number, &C::TotalDownloadK},
    {30, LineIn::Number, &C::Downloads},
    {31, LineIn::Kept},
};

std::string SecondsLeftOut() { return std::to_string(static_cast<int32_t>(Caller.TimeLeft) * 60); }

const LineWriteRule kWrite[] = {
    {1, LineOut::Field, &C::UserRecordNumber},
    {2, LineOut::Field, &C::Alias},
    {3, LineOut::Field, &C::UserName},
    {4, LineOut::Kept},
    {5, LineOut::Kept},
    {6, LineOut::Kept},
    {7, LineOut::Kept},
    {8, LineOut::Kept},
    {9, LineOut::Kept},
    {10, LineOut::Kept},
    {11, LineOut::Field, &C::SecurityLevel},
    {12, LineOut::Kept},
    {13, LineOut::Kept},
    {14, LineOut::Kept},
    {15, LineOut::Kept},
    {16, LineOut::Rule, {}, 0, SecondsLeftOut},
    {17, LineOut::Kept},
    {18, LineOut::Kept},
    {19, LineOut::Kept},
    {20, LineOut::Kept},
    {21, LineOut::Kept},
    {22, LineOut::Kept},
    {23, LineOut::Kept},
    {24, LineOut::Kept},
    {25, LineOut::Kept},
    {26, LineOut::Kept},
    {27, LineOut::Field, &C::TotalUploadK},
    {28, LineOut::Field, &C::Uploads},
    {29, LineOut::Field, &C::TotalDownloadK},
    {30, LineOut::Field, &C::Downloads},
    {31, LineOut::Kept},
};

}  // namespace

void ReadChainTxt(const std::string& path, DropReadOutcome&) {
  std::string file = ExistingDropFile(path, drop_location::kChainTxt);
  ApplyLineLayout(kRead, ReadDropLines(file, kLines));
  Caller.LocalDisplay = -1;
}

void WriteChainTxt(const std::string& path) {
  WriteDropLines(DropFileForWriting(path), BuildLines(kWrite, kLines));
}
