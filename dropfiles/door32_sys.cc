// DOOR32.SYS: 11 lines. Lines 1 and 2 say how the BBS hands over the line;
// start-up turns them into the caller's line. Only the minutes left go back.
#include "dropfiles/caller_conversions.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_text_file.h"
#include "dropfiles/field_layout.h"

namespace {

using C = CallerRecord;

constexpr int kLines = 11;

// Emulation 0 is plain ASCII; ANSI, AVATAR, RIP and the rest all take ANSI.
void EmulationLine(const std::string& text) {
  Caller.GraphicsText = text;
  int16_t flag = ToInt16(text) >= 1 ? -1 : 0;
  Caller.AnsiGraphics = flag;
  Caller.ColourAllowed = flag;
}

// Only the digits the BBS gave; a baud rate of 0 is a socket's, not a local
// call (the command line's LOCAL says that).
void BaudLine(const std::string& text) {
  Caller.ConnectSpeed = std::to_string(ToInt32(text));
  Caller.PortSpeed = Caller.ConnectSpeed;
}

const LineReadRule kRead[] = {
    {1, LineIn::Kept},
    {1, LineIn::Number, &C::CommType},
    {2, LineIn::Kept},
    {2, LineIn::Number, &C::CommHandle},
    {3, LineIn::Kept},
    {3, LineIn::Rule, {}, BaudLine},
    {4, LineIn::Kept},
    {5, LineIn::Kept},
    {5, LineIn::Number, &C::UserRecordNumber},
    {6, LineIn::Kept},
    {6, LineIn::Text, &C::UserName},
    {7, LineIn::Kept},
    {7, LineIn::Text, &C::Alias},
    {8, LineIn::Kept},
    {8, LineIn::Number, &C::SecurityLevel},
    {9, LineIn::Number, &C::TimeLeftMinutes},
    {10, LineIn::Kept},
    {10, LineIn::Rule, {}, EmulationLine},
    {11, LineIn::Kept},
    {11, LineIn::Number, &C::NodeNumber},
};

// Every line goes back as the BBS wrote it but the minutes left.
const LineWriteRule kWrite[] = {
    {1, LineOut::Kept},  {2, LineOut::Kept},  {3, LineOut::Kept},
    {4, LineOut::Kept},  {5, LineOut::Kept},  {6, LineOut::Kept},
    {7, LineOut::Kept},  {8, LineOut::Kept},  {9, LineOut::Field, &C::TimeLeft},
    {10, LineOut::Kept}, {11, LineOut::Kept},
};

}  // namespace

void ReadDoor32Sys(const std::string& path, DropReadOutcome&) {
  std::string file = ExistingDropFile(path, drop_location::kDoor32Sys);
  ApplyLineLayout(kRead, ReadDropLines(file, kLines));
  Caller.LocalDisplay = -1;
  // The file carries no logon time: the call starts now, as a DOOR.SYS
  // without one does.
  SetLogonTime(NowHhMm());
}

void WriteDoor32Sys(const std::string& path) {
  WriteDropLines(DropFileForWriting(path), BuildLines(kWrite, kLines));
}
