// CALLINFO.BBS: 36 lines, the connect speed as a one-digit code.
#include <algorithm>

#include "dropfiles/caller_conversions.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_text_file.h"
#include "dropfiles/field_layout.h"
#include "platform/ascii_case.h"

namespace {

using C = CallerRecord;

// One pair of the speed table, used in both directions: code to speed when reading, speed to code
// when writing.
struct SpeedCode {
  const char* code;
  const char* speed;
};

constexpr SpeedCode kSpeedCodes[] = {{"0", "2400"}, {"1", "300"},   {"2", "1200"},
                                     {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"}};

// The loop compares the line's text, not the speed just stored, so a replaced value cannot match a
// second time. Code "2" gives "1200" and "5" gives "LOCAL", while "57600" matches no code and
// stays.
void SpeedLine(const std::string& text) {
  Caller.ConnectSpeed = text;  // a code not in the table is kept as it is
  for (const auto& c : kSpeedCodes)
    if (text == c.code) Caller.ConnectSpeed = c.speed;
}

std::string SpeedCodeLine() {
  for (const auto& c : kSpeedCodes)
    if (Caller.ConnectSpeed == c.speed) return c.code;
  return Caller.ConnectSpeed;
}

// The trim matters for a one-digit hour: "9:10 PM" is cut to "9:10 ", and with that blank left on,
// the last two characters would be read as minute 0 instead of 10.
void LogonLine(const std::string& text) { SetLogonTime(TrimBlanks(Mid(text, 1, 5))); }

// Takes the first eight characters, so "07/04/03" is stored as "07-04-03". The line itself is also
// kept, and goes back with its slashes.
void LastDateLine(const std::string& text) {
  std::string date = Mid(text, 1, 8);
  std::replace(date.begin(), date.end(), '/', '-');
  Caller.LastDateOn = date;
}

void LocalLine(const std::string& text) {
  if (UpperAscii(text) == "LOCAL") Caller.ConnectSpeed = "LOCAL";
}

void ComPortLine(const std::string& text) {
  Caller.ComPortText = text;
  ApplyComPortRule();
}

void BirthDateLine(const std::string& text) {
  Caller.BirthDate = text;
  Caller.NodeNumber = 1;
}

void PortSpeedLine(const std::string& text) {
  if (!text.empty()) Caller.PortSpeed = text;
}

// The search is case-sensitive and finds "MNP" anywhere in the line; without it the flag keeps its
// value.
void MnpLine(const std::string& text) {
  if (text.find("MNP") != std::string::npos) Caller.ErrorCorrected = -1;
}

// Zero, negative numbers and text without a number become node 1; a number too large for 16 bits
// raises the overflow error.
void NodeLine(const std::string& text) {
  if (!text.empty()) Caller.NodeNumber = std::max<int16_t>(ToInt16(text), 1);
}

const LineReadRule kRead[] = {
    {1, LineIn::Text, &C::UserName},
    {2, LineIn::Rule, {}, SpeedLine},
    {3, LineIn::Text, &C::City},
    {4, LineIn::Number, &C::SecurityLevel},
    {5, LineIn::Number, &C::TimeLeftMinutes},
    {6, LineIn::Text, &C::GraphicsText},
    {7, LineIn::Text, &C::Password},
    {8, LineIn::Number, &C::UserRecordNumber},
    {9, LineIn::Number, &C::MinutesUsed},
    {10, LineIn::Kept},
    {11, LineIn::Kept},
    {11, LineIn::Rule, {}, LogonLine},
    {12, LineIn::Text, &C::Conferences},
    {13, LineIn::Number, &C::FilesDownloadedToday},
    {14, LineIn::Number, &C::MaxDailyDownloadK},
    {15, LineIn::Number, &C::DailyDownloadK},
    {16, LineIn::KeptNumber32},
    {17, LineIn::Text, &C::HomePhone},
    {18, LineIn::Kept},
    {18, LineIn::Rule, {}, LastDateLine},
    {19, LineIn::Text, &C::ExpertMode},
    {20, LineIn::Text, &C::DefaultProtocol},
    {21, LineIn::Text, &C::LastNewFilesScan},
    {22, LineIn::Number, &C::TimesOn},
    {23, LineIn::Number, &C::PageLength},
    {24, LineIn::Kept},
    {25, LineIn::Number, &C::Uploads},
    {26, LineIn::Number, &C::Downloads},
    {27, LineIn::Kept},
    {28, LineIn::Kept},
    {28, LineIn::Rule, {}, LocalLine},
    {29, LineIn::Rule, {}, ComPortLine},
    {30, LineIn::Rule, {}, BirthDateLine},
    {31, LineIn::Rule, {}, PortSpeedLine},
    {32, LineIn::KeptIfAny},
    {33, LineIn::KeptIfAny},
    {33, LineIn::Rule, {}, MnpLine},
    {34, LineIn::KeptIfAny},
    {35, LineIn::Rule, {}, NodeLine},
    {36, LineIn::KeptIfAny},
};

const LineWriteRule kWrite[] = {
    {1, LineOut::Field, &C::UserName},
    {2, LineOut::Rule, {}, 0, SpeedCodeLine},
    {3, LineOut::Field, &C::City},
    {4, LineOut::Field, &C::SecurityLevel},
    {5, LineOut::Field, &C::TimeLeft},
    {6, LineOut::Field, &C::GraphicsText},
    {7, LineOut::Field, &C::Password},
    {8, LineOut::Field, &C::UserRecordNumber},
    {9, LineOut::Field, &C::MinutesUsed},
    {10, LineOut::Kept},
    {11, LineOut::Kept},
    {12, LineOut::Field, &C::Conferences},
    {13, LineOut::Field, &C::FilesDownloadedToday},
    {14, LineOut::Field, &C::MaxDailyDownloadK},
    {15, LineOut::Field, &C::DailyDownloadK},
    {16, LineOut::Kept},
    {17, LineOut::Field, &C::HomePhone},
    {18, LineOut::Kept},
    {19, LineOut::Field, &C::ExpertMode},
    {20, LineOut::Field, &C::DefaultProtocol},
    {21, LineOut::Field, &C::LastNewFilesScan},
    {22, LineOut::Field, &C::TimesOn},
    {23, LineOut::Field, &C::PageLength},
    {24, LineOut::Kept},
    {25, LineOut::Field, &C::Uploads},
    {26, LineOut::Field, &C::Downloads},
    {27, LineOut::Kept},
    {28, LineOut::Kept},
    {29, LineOut::Field, &C::ComPortText},
    {30, LineOut::Field, &C::BirthDate},
    {31, LineOut::Field, &C::PortSpeed},
    {32, LineOut::Kept},
    {33, LineOut::Kept},
    {34, LineOut::Kept},
    {35, LineOut::Field, &C::NodeNumber},
    {36, LineOut::Kept},
};

}  // namespace

void ReadCallInfo(const std::string& path, DropReadOutcome&) {
  std::string file = ExistingDropFile(path, drop_location::kCallInfo);
  ApplyLineLayout(kRead, ReadDropLines(file, 36));
  Caller.ColourAllowed = Caller.GraphicsText == "COLOR" ? -1 : 0;
  Caller.LocalDisplay = -1;
}

// Needs the record as ReadCallInfo left it, because the kept lines have no other source here.
void WriteCallInfo(const std::string& path) {
  WriteDropLines(DropFileForWriting(path), BuildLines(kWrite, 36));
}
