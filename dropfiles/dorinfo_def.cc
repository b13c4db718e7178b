// DORINFOx.DEF: 13 lines; the node is the digit in the file's name.
#include <algorithm>

#include "dropfiles/caller_conversions.h"
#include "dropfiles/drop_kinds.h"
#include "dropfiles/drop_path.h"
#include "dropfiles/drop_text_file.h"
#include "dropfiles/field_layout.h"
#include "platform/ascii_case.h"

namespace {

using C = CallerRecord;

void SpeedLine(const std::string& text) {
  size_t blank = text.find(' ');
  if (blank != std::string::npos) Caller.ConnectSpeed = text.substr(0, blank);
  ApplyComPortRule();
}

void LastNameLine(const std::string& text) {
  Caller.LastName = text;
  Caller.UserName = Caller.FirstName + " " + Caller.LastName;
}

// Only "0" turns colour off; other text, an empty line included, turns it on.
void GraphicsLine(const std::string& text) {
  Caller.GraphicsText = text;
  Caller.ColourAllowed = text == "0" ? 0 : -1;
}

const LineReadRule kRead[] = {
    {1, LineIn::Kept},
    {2, LineIn::Kept},
    {3, LineIn::Kept},
    {4, LineIn::Text, &C::ComPortText},
    {5, LineIn::Kept},
    {5, LineIn::Rule, {}, SpeedLine},
    {6, LineIn::Text, &C::NetworkText},
    {7, LineIn::Text, &C::FirstName},
    {8, LineIn::Rule, {}, LastNameLine},
    {9, LineIn::Text, &C::City},
    {10, LineIn::Rule, {}, GraphicsLine},
    {11, LineIn::Number, &C::SecurityLevel},
    {12, LineIn::Number, &C::TimeLeftMinutes},
    {13, LineIn::Kept},
};

std::string ComPortLine() { return Caller.LocalMode == 1 ? "COM0" : Caller.ComPortText; }
std::string SecurityLine() { return SignedNumberText(Caller.SecurityLevel); }
std::string TimeLeftLine() { return SignedNumberText(Caller.TimeLeft); }

const LineWriteRule kWrite[] = {
    {1, LineOut::Kept},
    {2, LineOut::Kept},
    {3, LineOut::Kept},
    {4, LineOut::Rule, {}, 0, ComPortLine},
    {5, LineOut::Kept},
    {6, LineOut::Field, &C::NetworkText},
    {7, LineOut::Field, &C::FirstName},
    {8, LineOut::Field, &C::LastName},
    {9, LineOut::Field, &C::City},
    {10, LineOut::Field, &C::GraphicsText},
    {11, LineOut::Rule, {}, 0, SecurityLine},
    {12, LineOut::Rule, {}, 0, TimeLeftLine},
    {13, LineOut::Kept},
};

// The node from the file's name: the number after "DORINFO" (DORINFO3.DEF
// gives 3, DORINFO12.DEF 12); other names take the eighth of the last twelve
// characters. At least 1.
int16_t NodeFromPath(const std::string& path) {
  // Upper-cased so that "dorinfo3.def" matches the prefix too.
  std::string upper = UpperAscii(path);
  size_t slash = upper.find_last_of("/\\");
  std::string name = slash == std::string::npos ? upper : upper.substr(slash + 1);
  double node = name.rfind("DORINFO", 0) == 0 ? NumberValue(name.substr(7))
                                              : NumberValue(Mid(Right(upper, 12), 8, 1));
  // The range is tested while the value is still a double, because converting one outside int16_t
  // is undefined.
  if (node < 1 || node > 32767) return 1;
  return static_cast<int16_t>(node);
}

}  // namespace

void ReadDorInfo(const std::string& path, DropReadOutcome&) {
  std::string file = ExistingDropFile(path, drop_location::kDorInfo);
  ApplyLineLayout(kRead, ReadDropLines(file, 13));
  // Taken from the configured path, not from the name found on disk.
  Caller.NodeNumber = NodeFromPath(path);
  Caller.LocalDisplay = -1;
  // Must follow the layout, so that PortSpeed gets the speed as the port rule left it.
  Caller.PortSpeed = Caller.ConnectSpeed;
  SetLogonTime(NowHhMm());
  Caller.TimesOn = 1;
  Caller.LastDateOn = "01-01-80";
}

void WriteDorInfo(const std::string& path) {
  std::vector<std::string> lines = BuildLines(kWrite, 13);
  if (lines[12].empty()) lines.resize(12);
  WriteDropLines(DropFileForWriting(path), lines);
}
