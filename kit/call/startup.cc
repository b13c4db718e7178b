#include "kit/call/startup.h"

#include <cstdio>

#include "dropfiles/caller_record.h"
#include "dropfiles/read_drop_file.h"
#include "kit/input/detect_charset.h"
#include "kit/input/port_refresh.h"
#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"
#include "kit/line/telnet_filter.h"
#include "kit/output/clear_screen.h"
#include "kit/output/kit_clock.h"
#include "kit/output/program_exit.h"
#include "kit/output/report_error.h"
#include "kit/output/show_text.h"
#include "kit/output/status_line.h"
#include "kit/screen/attribute.h"
#include "kit/screen/big_text.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/sysop_terminal.h"
#include "kit/state/call_arguments.h"
#include "kit/state/call_state.h"
#include "kit/state/door_config.h"
#include "kit/state/kit_state.h"
#include "platform/clock.h"
#include "platform/error.h"

namespace {

// The exit status of a start-up that could not begin the call.
constexpr int kStartUpFailed = 1;
constexpr int kDoor32SysType = 11;
// How long the telnet server waits for the client's answers to its offers.
constexpr int kTelnetAnswerWaitMs = 1500;

// A line on the local screen only, in bright white.
void LocalLine(int row, int column, const std::string& text) {
  Screen().SetTextAttribute(0x0f);
  if (row > 0) Screen().SetCursor(row, column);
  Screen().Write(text);
  Screen().NewLine();
}

void ErrorBanner() {
  Screen().ClearAll(0x07);
  RingSysopTerminalBell();
  BigText("ERROR!", "#", 8, 20, MakeAttribute(31, 4));
}

// The drop file's notice on the sysop's screen (the caller's line is not
// open yet): the screen cleared, a beep, the text in light red at row 19,
// column 20, then 4 seconds for the sysop to read it.
void DropFileNotice(const char* text) {
  LocalScreen& screen = Screen();
  screen.ClearAll(0x07);
  screen.Write("\a");
  RingSysopTerminalBell();
  screen.SetCursor(19, 20);
  uint8_t before = screen.TextAttribute();
  screen.SetTextAttribute(0x0C);
  screen.Write(text);
  screen.SetTextAttribute(before);
  screen.Present();
  WaitSeconds(4);
}

// The line the BBS handed over is none (a closed DOOR32.SYS handle, /FD
// without a line): the run log names it, and the BBS sees a failure, not
// a call that ended normally.
[[noreturn]] void NoCallersLine() {
  const std::string line = Call.LineSocket >= 0 ? "handle " + std::to_string(Call.LineSocket) +
                                                      " of " + Call.DropFilePath
                                                : "the caller's line on standard input and output";
  LogDoorFailure(err::kDeviceUnavailable, line + " is no usable line");
  RingSysopTerminalBell();
  ClearScreen(0);
  ShowText("Fossil driver not initialized!", 12, 0, 1, 0, 10, 1, 1, 1, 0, 0);
  WaitSeconds(5);
  EndProgram(kStartUpFailed);
}

}  // namespace

void SetUpLocalCall() {
  DateTime now = Now();
  Caller.UserName = "SysOp";
  Caller.FirstName = "SysOp";
  Caller.TimeLeftMinutes = 999;
  Caller.TimesOn = 1;
  Call.SystemName = "Local";
  Caller.ComPort = 1;
  Caller.NodeNumber = 1;
  Caller.LocalMode = 1;
  Caller.LocalDisplay = -1;
  Caller.LogonTime = TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
  Caller.LogonMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  Caller.LastDateOn = TwoDigits(now.month) + TwoDigits(now.day) + TwoDigits(now.year % 100);
  Caller.ConnectSpeed = "LOCAL";
  Caller.PortSpeed = "LOCAL";
  Caller.AnsiGraphics = -1;
  Caller.ColourAllowed = -1;
}

void NoConfigurationFile() {
  LogDoorFailure(err::kFileNotFound, "no configuration file on the command line");
  ErrorBanner();
  LocalLine(20, 20, "No Configuration file has been specified!");
  Screen().Present();
  WaitSeconds(3);
  EndProgram(kStartUpFailed);
}

void UnknownDropFile() {
  LogDoorFailure(err::kBadFileName, Call.DropFilePath);
  RingSysopTerminalBell();
  Screen().NewLine();
  LocalLine(0, 0, "Configuration error!  You must specify the path to one of the following:");
  LocalLine(0, 0, "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  LocalLine(0, 0, "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS");
  LocalLine(0, 0, "(or DOOR32.SYS, CHAIN.TXT)");
  Screen().Present();
  WaitSeconds(3);
  EndProgram(kStartUpFailed);
}

namespace {

// After a DOOR32.SYS: the caller's line it names.
void TakeDoor32Line() {
  if (Caller.DropFileType != kDoor32SysType) return;
  // Every form is an inherited line: type 2 with a handle is that socket;
  // type 0 or 1, or no handle, is standard input and output as with /FD.
  Call.FossilMode = 1;
  if (Caller.CommType == 2 && Caller.CommHandle >= 0) Call.LineSocket = Caller.CommHandle;
}

}  // namespace

void ActOnDropFile(const DropReadOutcome& outcome) {
  const char* notice = DropReadNotice(outcome.result);
  switch (outcome.result) {
    case DropReadResult::kRead:
      Call.DropFilePath = outcome.drop_file_path;
      if (!outcome.sysop_first_name.empty()) {
        Call.SysopFirstName = outcome.sysop_first_name;
        Call.SysopLastName = outcome.sysop_last_name;
        Call.SysopName = Call.SysopFirstName + " " + Call.SysopLastName;
      }
      TakeDoor32Line();
      return;
    case DropReadResult::kUnknownName:
      UnknownDropFile();
    case DropReadResult::kNotFound:
    case DropReadResult::kCorrupt:
      if (*notice) DropFileNotice(notice);
      // The error trap reports it: banner, HXWERK.ERR and the run log.
      RaiseError(outcome.error_number, outcome.location, outcome.file);
    case DropReadResult::kNoConnectSpeed:
      // No call to serve: the BBS gets its node back without a word.
      EndProgram(0);
    case DropReadResult::kCompanionTooShort:
      LogDoorFailure(outcome.error_number, outcome.file);
      DropFileNotice(notice);
      EndProgram(kStartUpFailed);
  }
  EndProgram(kStartUpFailed);
}

void StartUp(const std::string& commandLine) {
  DateTime now = Now();
  Caller.SysopTimeAdjust = 0;
  Status.DoorStartMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  Call.LastActivity = ClockSeconds();
  Output.CurrentRow = 1;
  Output.CurrentColumn = 1;
  Caller.LocalDisplay = -1;

  ReadCallArguments(commandLine);
  if (LocalCommandLine()) {
    SetUpLocalCall();
  } else {
    if (Trimmed(Call.ConfigPath).empty()) NoConfigurationFile();
    ReadDoorConfiguration();
    ActOnDropFile(ReadDropFile(Call.DropFilePath));
  }

  if (Caller.FirstName.empty()) {
    size_t blank = Caller.UserName.find(' ');
    Caller.FirstName = blank == std::string::npos ? Caller.UserName : Caller.UserName.substr(0, blank);
  }
  // With /FD the caller's line is standard input and output whatever port
  // the drop file names: a BBS writes COM0:, COM0:STDIO or 0 for a caller
  // on that line, and only the word LOCAL makes it the sysop's call.
  const bool on_standard_line = Call.FossilMode && Caller.PortRuleLocal && !LocalCommandLine();
  if (on_standard_line && !Caller.SpeedBeforePortRule.empty() && Caller.SpeedBeforePortRule != "LOCAL")
    Caller.ConnectSpeed = Caller.SpeedBeforePortRule;
  Caller.LocalMode = Caller.ConnectSpeed == "LOCAL" && !on_standard_line ? 1 : 0;
  ApplyCharsetChoice();

  DrawStatusLine();
  Output.CurrentRow = static_cast<int16_t>(Screen().CursorRow() > 23 ? 23 : Screen().CursorRow());
  Output.CurrentColumn = static_cast<int16_t>(Screen().CursorColumn());

  // A hang-up or the BBS's SIGTERM ends a local call cleanly too.
  InstallCarrierSignals();
  if (Caller.LocalMode != 1) {
    int answer = OpenCallersPort();
    if (Call.FossilMode && answer != kFossilSignature) NoCallersLine();
    // The door as the caller's telnet server: character mode and the window
    // are settled before the terminal probes ask anything.
    if (Call.TelnetServer) {
      if (TelnetPort* telnet = CallersTelnetPort()) telnet->ServeTelnet(kTelnetAnswerWaitMs);
    }
  }
  ArmCarrierWatch();
}
