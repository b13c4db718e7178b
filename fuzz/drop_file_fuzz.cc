// Every drop-file kind as a BBS may hand it over.
// Invariant: a drop file read without error is written back, and what was
// written reads again as the same caller record, however often; once the
// record is in its written form (a blank speed of a local call as LOCAL, a
// port speed "0" as the speed it stands for, a name cut to its field's
// width), writing it again gives the same file. No input crashes either side.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "dropfiles/caller_record.h"
#include "dropfiles/read_drop_file.h"
#include "dropfiles/write_drop_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/error.h"
#include "testsupport/call_reset.h"
#include "testsupport/simulated_clock.h"

namespace {

// The drop-file names, one of each kind the readers know.
constexpr const char* kNames[] = {"PCBOARD.SYS",  "USERS.SYS",   "DOOR.SYS",     "CALLINFO.BBS",
                                  "DORINFO1.DEF", "SFDOORS.DAT", "USERINFO.DAT", "GTUSER.BBS",
                                  "TRIBBS.SYS",   "DOOR32.SYS",  "CHAIN.TXT"};

// Appends one `name=value` line. Visible turns a newline inside the value into \x0A, so a field
// stays on one line and Difference can pair two dumps line by line.
void Field(std::string& text, const std::string& name, const std::string& value) {
  text += name;
  text += '=';
  text += Visible(value);
  text += '\n';
}

// The caller record as text, one field a line in a fixed order, so that two reads can be compared
// as strings and a mismatch shown by field name. Only what is listed here is compared: a field
// left out could change in the round trip without failing the check.
std::string Dump(const CallerRecord& r) {
  std::string text;
  Field(text, "UserName", r.UserName);
  Field(text, "FirstName", r.FirstName);
  Field(text, "LastName", r.LastName);
  Field(text, "Alias", r.Alias);
  Field(text, "Password", r.Password);
  Field(text, "City", r.City);
  Field(text, "HomePhone", r.HomePhone);
  Field(text, "BusinessPhone", r.BusinessPhone);
  Field(text, "BirthDate", r.BirthDate);
  Field(text, "UserComment", r.UserComment);
  Field(text, "ExpirationDate", r.ExpirationDate);
  Field(text, "ExpertMode", r.ExpertMode);
  Field(text, "DefaultProtocol", r.DefaultProtocol);
  Field(text, "UserRecordNumber", std::to_string(r.UserRecordNumber));
  Field(text, "SecurityLevel", std::to_string(r.SecurityLevel));
  Field(text, "PageLength", std::to_string(r.PageLength));
  Field(text, "Conferences", r.Conferences);
  Field(text, "ConferenceNumber", r.ConferenceNumber);
  Field(text, "ComPortText", r.ComPortText);
  Field(text, "ComPort", std::to_string(r.ComPort));
  Field(text, "ConnectSpeed", r.ConnectSpeed);
  Field(text, "PortSpeed", r.PortSpeed);
  Field(text, "ErrorCorrected", std::to_string(r.ErrorCorrected));
  Field(text, "NodeNumber", std::to_string(r.NodeNumber));
  Field(text, "LocalMode", std::to_string(r.LocalMode));
  Field(text, "CommType", std::to_string(r.CommType));
  Field(text, "CommHandle", std::to_string(r.CommHandle));
  Field(text, "PortRuleLocal", std::to_string(r.PortRuleLocal));
  Field(text, "SpeedBeforePortRule", r.SpeedBeforePortRule);
  Field(text, "GraphicsText", r.GraphicsText);
  Field(text, "ColourAllowed", std::to_string(r.ColourAllowed));
  Field(text, "AnsiGraphics", std::to_string(r.AnsiGraphics));
  // Unset and 0 are different states, so the unset one gets a word of its own.
  Field(text, "AnsiGraphicsBeforeQuit",
        r.AnsiGraphicsBeforeQuit ? std::to_string(*r.AnsiGraphicsBeforeQuit) : "none");
  Field(text, "AnsiSupportedText", r.AnsiSupportedText);
  Field(text, "LocalDisplay", std::to_string(r.LocalDisplay));
  Field(text, "PrinterOn", std::to_string(r.PrinterOn));
  Field(text, "PageBell", std::to_string(r.PageBell));
  Field(text, "CallerAlarm", std::to_string(r.CallerAlarm));
  Field(text, "SysopFlag", r.SysopFlag);
  Field(text, "TimeLeftMinutes", std::to_string(r.TimeLeftMinutes));
  Field(text, "TimeLeft", std::to_string(r.TimeLeft));
  Field(text, "SysopTimeAdjust", std::to_string(r.SysopTimeAdjust));
  Field(text, "LogonTime", r.LogonTime);
  Field(text, "LogonMinute", std::to_string(r.LogonMinute));
  Field(text, "MinutesUsed", std::to_string(r.MinutesUsed));
  Field(text, "DailyTimeLimit", std::to_string(r.DailyTimeLimit));
  Field(text, "TimeUsedToday", std::to_string(r.TimeUsedToday));
  Field(text, "LastDateOn", r.LastDateOn);
  Field(text, "LastNewFilesScan", r.LastNewFilesScan);
  Field(text, "TimesOn", std::to_string(r.TimesOn));
  Field(text, "Uploads", std::to_string(r.Uploads));
  Field(text, "Downloads", std::to_string(r.Downloads));
  Field(text, "FilesDownloadedToday", std::to_string(r.FilesDownloadedToday));
  Field(text, "DailyDownloadK", std::to_string(r.DailyDownloadK));
  Field(text, "MaxDailyDownloadK", std::to_string(r.MaxDailyDownloadK));
  Field(text, "TotalUploadK", std::to_string(r.TotalUploadK));
  Field(text, "TotalDownloadK", std::to_string(r.TotalDownloadK));
  Field(text, "DownloadBytesAllowed", std::to_string(r.DownloadBytesAllowed));
  Field(text, "NetworkText", r.NetworkText);
  Field(text, "DropFileType", std::to_string(r.DropFileType));
  Field(text, "PcbDatPath", r.PcbDatPath);
  Field(text, "UsersFilePath", r.UsersFilePath);
  Field(text, "UsersSysVersion", std::to_string(r.UsersSysVersion));
  // The line number is part of the name, so a value that comes back under another line counts as a
  // difference.
  for (const auto& [line, value] : r.KeptLines)
    Field(text, "KeptLines[" + std::to_string(line) + "]", value);
  Field(text, "PcbSysRecord", r.PcbSysRecord);
  Field(text, "PcbUserRecord", r.PcbUserRecord);
  Field(text, "UsersSysRecord", r.UsersSysRecord);
  return text;
}

// Lists the lines in which two dumps differ. They are paired by position, not by name:
// "A=1\nB=2\n" against "A=1\nB=3\n" gives "first:  B=2" and "second: B=3", but an extra kept line
// in one dump shifts those after it, and they may be listed too.
std::string Difference(const std::string& a, const std::string& b) {
  std::string out;
  std::size_t i = 0, j = 0;
  // Goes on until both texts are used up; the shorter one then gives empty lines, so what it lacks
  // is still shown.
  while (i < a.size() || j < b.size()) {
    const std::size_t ei = a.find('\n', i), ej = b.find('\n', j);
    const std::string la = i < a.size() ? a.substr(i, ei - i) : "",
                      lb = j < b.size() ? b.substr(j, ej - j) : "";
    if (la != lb) out += "first:  " + la + "\nsecond: " + lb + "\n";
    // At the end of a text ei is npos, and ei + 1 would wrap to 0 and start the text over, so that
    // the loop would never end.
    i = ei == std::string::npos ? a.size() : ei + 1;
    j = ej == std::string::npos ? b.size() : ej + 1;
  }
  return out;
}

// PCBOARD.DAT names the user file on its line 29 and the sysop flag on
// line 78: both inside the scratch folder, whatever the input says.
void WritePcbDat(bool sysop) {
  std::string text;
  // The empty lines matter as well: the two entries are told apart by their line number alone.
  for (int line = 1; line <= 80; ++line) {
    if (line == 29) text += ScratchFile("USERS");
    if (line == 78 && sysop) text += "X";
    text += "\r\n";
  }
  WriteScratchFile("PCBOARD.DAT", text);
}

}  // namespace

// One input picks a drop-file kind, fills the scratch folder and is read once. If that read
// succeeds, three rounds of writing and reading follow: the first brings the record into its
// written form, the second and third must change nothing. The global Caller carries the record
// between the steps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The range includes both ends, hence the - 1: eleven names give 0 to 10.
  const std::string name = kNames[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)];
  // Many inputs run in one process. Files or state left by the one before would make a failure
  // depend on the order of the run.
  ClearScratch();
  ResetCall();
  // Readers stamp the logon time: one clock for every read of an input.
  SetFakeClock(DateTime{1995, 3, 15, 21, 4, 33});
  // These two kinds get companion files from the same input, so their contents vary too. They must
  // exist before the first read.
  if (name == "PCBOARD.SYS" || name == "USERS.SYS") {
    WritePcbDat(in.ConsumeBool());
    // The length is drawn first, then that many bytes; a short input simply gives a shorter file.
    WriteScratchFile("USERS",
                     in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 1200)));
    if (name == "USERS.SYS")
      WriteScratchFile("PCBOARD.SYS",
                       in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 160)));
  }
  // Comes last because it uses up the input: anything drawn after it would be empty.
  WriteScratchFile(name, in.ConsumeRemainingBytesAsString());
  const std::string path = ScratchFile(name);

  // A refused file is a valid outcome; only a file that reads has to survive the round trip.
  if (!ReadDropFile(path)) return 0;
  // One round: Caller is written over the drop file, cleared, and read from it again. A DoorError
  // from the writer breaks the invariant, since the record came from a successful read.
  auto write_back = [&] {
    try {
      FUZZ_CHECK(WriteDropFile(path), "no writer for " + name);
    } catch (const DoorError& e) {
      BrokenInvariant("a record read is written back", name + ": " + e.what());
    }
    // Without this, a field the writer dropped could keep its old value in Caller and the loss
    // would go unseen.
    ResetCallerRecord();
    const DropReadOutcome again = ReadDropFile(path);
    FUZZ_CHECK(again,
               name + ": the file written back does not read\n" + Visible(ReadScratchFile(name)));
  };
  // The first dump is taken after a round, not after the initial read: a blank speed that is
  // written as LOCAL would otherwise count as a difference.
  write_back();
  const std::string first = Dump(Caller);
  write_back();
  const std::string second = Dump(Caller);
  // Kept as a copy, because the next round overwrites the file it is compared with.
  const std::string second_file = ReadScratchFile(name);
  FUZZ_CHECK(first == second, name + " read back differs:\n" + Difference(first, second));
  // A third round catches a value that still drifts, and shows that an unchanged record gives the
  // same bytes.
  write_back();
  FUZZ_CHECK(second == Dump(Caller),
             name + " read back differs:\n" + Difference(second, Dump(Caller)));
  FUZZ_CHECK(second_file == ReadScratchFile(name), name + " written again differs:\n" +
                                                       Visible(second_file) + "\n" +
                                                       Visible(ReadScratchFile(name)));
  return 0;
}
