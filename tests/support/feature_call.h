#pragma once
// A caller in the door's main menu, for the end-to-end tests of the door's
// features: a door directory made from the sample BBS with a database of the
// test's own records, the real door started on it for a remote call (an ANSI
// caller or a plain one), the title screen passed.
#include <memory>
#include <string>
#include <vector>

#include "records/sighting_record.h"
#include "support/call_harness.h"

// A record whose fields all tell its number (shape "SHAPE 7", city "CITY 7",
// ...), upper case as the add dialogue writes them.
SightingRecord NumberedRecord(int n);
SightingRecord MakeRecord(const std::string& shape, const std::string& date,
                          const std::string& hynek, const std::string& state,
                          const std::string& comments = "");
// The bytes of a record file.
std::string RecordFile(const std::vector<SightingRecord>& records);
// A DOOR.SYS of a caller on COM1 on `node`, ANSI (GR) or plain.
std::string TestDoorSys(bool ansi, int node);
// Records 1..n, numbered.
std::vector<SightingRecord> NumberedRecords(int n);

class FeatureCall {
 public:
  // The sample directory with `records` as UFO.DAT; `ansi` picks the caller's
  // terminal (an ANSI caller answers the probe and has GR graphics).
  explicit FeatureCall(const std::vector<SightingRecord>& records, bool ansi = true);
  ~FeatureCall();

  // Runs the door under libfaketime from the start (SetFakeTime moves it).
  void UseFakeTime() { fake_time_ = "+0"; }
  // The caller's terminal's rows (24 unless set before Start).
  void UseCallerRows(int rows) { caller_rows_ = rows; }
  // Words after the configuration file's name on the door's command line.
  void UseWords(const std::vector<std::string>& words) { words_ = words; }
  // Starts the door and passes the title screen; false when it did not
  // reach the main menu (the reason is in the failure message).
  bool Start();

  CallHarness& Call() { return *call_; }
  // The caller's screen as the title screen left it, at its ENTER prompt.
  const std::string& TitleScreen() const { return title_screen_; }
  VirtualTerminal& Screen() { return call_->Caller(); }
  const ScratchDirectory& Directory() const { return dir_; }
  void WriteFile(const std::string& name, const std::string& bytes) const;
  void WriteDatabase(const std::vector<SightingRecord>& records) const;
  std::string DoorFile(const std::string& name) const;

  // Types on the caller's side.
  void Type(const std::string& keys);
  // Waits until the caller's screen shows `text` (default 8 seconds).
  bool Wait(const std::string& text, int timeout_ms = 8000);
  // Waits until `text` arrives in what the caller received since the last
  // TakeReceived (raw bytes: colour sequences split marked-up texts).
  bool WaitRaw(const std::string& text, int timeout_ms = 8000);
  // Waits for the main menu's status line after the screen was cleared of
  // an earlier one.
  bool AtMenu(int timeout_ms = 8000);
  // Everything the caller received since the last call (raw bytes).
  std::string TakeReceived();
  // Menu letter, then waits for `text`.
  bool Choose(const std::string& letter, const std::string& text);
  // Quits to the BBS and waits for the door to end.
  bool Quit();

 private:
  ScratchDirectory dir_;
  bool ansi_;
  std::string fake_time_;
  int caller_rows_ = 24;
  std::vector<std::string> words_;
  std::string title_screen_;
  std::unique_ptr<CallHarness> call_;
  std::size_t received_mark_ = 0;
  std::size_t menu_mark_ = 0;
};
