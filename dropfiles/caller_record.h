#pragma once
// The caller and call description for the whole run: filled by one drop-file
// reader at start-up, read and changed by the kit, written back on exit.
// Flags are -1 (on) / 0 (off), except LocalMode, which is 1 when local.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct CallerRecord {
  // Caller identity and account.
  std::string UserName;
  std::string FirstName;
  std::string LastName;
  std::string Alias;
  std::string Password;  // carried back to the BBS only; never logged or shown
  std::string City;
  std::string HomePhone;
  std::string BusinessPhone;
  std::string BirthDate;
  std::string UserComment;
  std::string ExpirationDate;
  std::string ExpertMode;
  std::string DefaultProtocol;
  int16_t UserRecordNumber = 0;
  int32_t SecurityLevel = 0;
  int16_t PageLength = 0;
  std::string Conferences;
  std::string ConferenceNumber;

  // Connection.
  std::string ComPortText;
  int16_t ComPort = 0;
  std::string ConnectSpeed;
  std::string PortSpeed;
  int16_t ErrorCorrected = 0;
  int16_t NodeNumber = 0;
  int16_t LocalMode = 0;
  // DOOR32.SYS: how the BBS hands over the line (0 local, 1 serial, 2 telnet
  // socket) and the inherited descriptor (-1 when it names none).
  int16_t CommType = 0;
  int32_t CommHandle = -1;
  // 1 when the com port rule made the run local (a port of 0, as in COM0:,
  // COM0:STDIO or 0, or one out of range), with the connect speed as it
  // was before: a call on the standard line (/FD) is remote whatever port
  // the drop file names, and gets its speed back.
  int16_t PortRuleLocal = 0;
  std::string SpeedBeforePortRule;

  // Display and sysop switches.
  std::string GraphicsText;
  int16_t ColourAllowed = 0;
  int16_t AnsiGraphics = 0;
  // The caller's ANSI setting when the door's Quit cleared AnsiGraphics for
  // its farewell (empty: not cleared): what the BBS gets back.
  std::optional<int16_t> AnsiGraphicsBeforeQuit;
  std::string AnsiSupportedText;
  int16_t LocalDisplay = 0;
  int16_t PrinterOn = 0;
  int16_t PageBell = 0;
  int16_t CallerAlarm = 0;
  std::string SysopFlag;

  // Time.
  int16_t TimeLeftMinutes = 0;
  int16_t TimeLeft = 0;
  int16_t SysopTimeAdjust = 0;
  std::string LogonTime;
  int16_t LogonMinute = 0;
  int16_t MinutesUsed = 0;
  int16_t DailyTimeLimit = 0;
  int16_t TimeUsedToday = 0;
  std::string LastDateOn;
  std::string LastNewFilesScan;

  // Statistics.
  int16_t TimesOn = 0;
  int32_t Uploads = 0;
  int32_t Downloads = 0;
  int32_t FilesDownloadedToday = 0;
  int32_t DailyDownloadK = 0;
  int32_t MaxDailyDownloadK = 0;
  int32_t TotalUploadK = 0;
  int32_t TotalDownloadK = 0;
  int32_t DownloadBytesAllowed = 0;

  // The BBS.
  std::string NetworkText;
  int16_t DropFileType = 0;
  std::string PcbDatPath;
  std::string UsersFilePath;
  int16_t UsersSysVersion = 0;

  // Kept data, so that a writer puts back what the call did not change.
  std::map<int, std::string> KeptLines;  // by line number, as the writer puts them back
  std::string PcbSysRecord;              // 128 bytes of PCBOARD.SYS
  std::string PcbUserRecord;             // 400 bytes of the PCBoard user file
  std::string UsersSysRecord;            // 258 or 285 bytes of USERS.SYS
};

// The one process-wide instance.
extern CallerRecord Caller;

// Back to the program-start state (every text empty, every number 0).
void ResetCallerRecord();
