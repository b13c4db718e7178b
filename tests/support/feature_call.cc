/*
 * Prepares a door directory, starts the door in it and plays the caller, typing keys and waiting
 * for what comes back. Typing and waiting go through the harness that Start creates, so Start
 * comes first and the Use settings before it. Two marks in the caller's received bytes keep old
 * output from satisfying a new wait: one is moved by TakeReceived, the other belongs to the menu's
 * status line. Choose and Quit move the menu mark before they type.
 */
#include "support/feature_call.h"

#include <chrono>
#include <fstream>
#include <thread>

// DOOR.SYS of a caller on COM1; line 20 tells the graphics mode.
std::string TestDoorSys(bool ansi, int node) {
  std::vector<std::string> lines = {
      "COM1:", "38400", "8", std::to_string(node), "38400", "Y", "N", "Y", "Y", "TESS TESTER", "SPRINGFIELD",
      "555-0100", "555-0101", "NOTREAL", "50", "12", "12/01/26", "3600", "60",
      ansi ? "GR" : "NG", "23", "N", "1", "1", "12/31/99", "7", "N", "0", "0", "0", "9999",
      "01/01/70", "C:\\BBS", "C:\\BBS", "SAM SYSOP", "", "00:00", "Y", ansi ? "Y" : "N", "N",
      "7", "0", "12/01/26", "10:15", "09:00", "9999", "0", "0", "0", "", "0", "0"};
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

SightingRecord MakeRecord(const std::string& shape, const std::string& date,
                          const std::string& hynek, const std::string& state,
                          const std::string& comments) {
  SightingRecord r;
  r.Set(Field::Shape, shape);
  r.Set(Field::DateSighted, date);
  r.Set(Field::CityCounty, "SPRINGFIELD");
  r.Set(Field::State, state);
  r.Set(Field::Time, "9:00PM");
  r.Set(Field::Hynek, hynek);
  r.Set(Field::Witnesses, "1");
  r.Set(Field::Sound, "NONE");
  r.Set(Field::Duration, "1 MINUTE");
  r.Set(Field::Comments, comments);
  return r;
}

SightingRecord NumberedRecord(int n) {
  const std::string k = std::to_string(n);
  // MakeRecord fills some fields with fixed values; those are overwritten below, so that each
  // field it sets differs from record to record.
  SightingRecord r = MakeRecord("SHAPE " + k, "DATE " + k, "H" + k, "ST" + k, "COMMENT " + k);
  r.Set(Field::CityCounty, "CITY " + k);
  r.Set(Field::Time, "TIME " + k);
  r.Set(Field::Witnesses, "W" + k);
  r.Set(Field::Sound, "SOUND " + k);
  r.Set(Field::Duration, "DURATION " + k);
  return r;
}

std::vector<SightingRecord> NumberedRecords(int n) {
  std::vector<SightingRecord> records;
  for (int i = 1; i <= n; ++i) records.push_back(NumberedRecord(i));
  return records;
}

std::string RecordFile(const std::vector<SightingRecord>& records) {
  std::string bytes;
  for (const SightingRecord& r : records) bytes.append(r.bytes.data(), r.bytes.size());
  return bytes;
}

FeatureCall::FeatureCall(const std::vector<SightingRecord>& records, bool ansi) : ansi_(ansi) {
  // The sample goes in first, so that the test's own UFO.DAT and DOOR.SYS are the ones that
  // remain.
  dir_.CopySample();
  WriteDatabase(records);
  WriteFile("DOOR.SYS", TestDoorSys(ansi, 3));
}

FeatureCall::~FeatureCall() = default;

void FeatureCall::WriteFile(const std::string& name, const std::string& bytes) const {
  dir_.Write(name, bytes);
}

void FeatureCall::WriteDatabase(const std::vector<SightingRecord>& records) const {
  WriteFile("UFO.DAT", RecordFile(records));
}

std::string FeatureCall::DoorFile(const std::string& name) const {
  // Empty before Start as well, since reading goes through the harness.
  return call_ ? call_->ReadDoorFile(name) : "";
}

bool FeatureCall::Start() {
  CallOptions options;
  options.args = {"DOOR.CFG"};
  options.args.insert(options.args.end(), words_.begin(), words_.end());
  options.directory = dir_.Path();
  options.line = CallerLine::kUart;
  options.caller_answers_probe = ansi_;
  // The kit keeps its output to rows 1-23 and scrolls with one line end
  // more at the bottom, as on the 24-row terminals of the callers.
  options.rows = caller_rows_;
  options.fake_time = fake_time_;
  call_ = std::make_unique<CallHarness>(options);
  if (!call_->Started()) return false;
  // Without an answer to the probe the door waits for it twice.
  if (!call_->WaitCaller("Press (ENTER) to Continue", 20000)) return false;
  // Lets the rest of the title screen arrive before it is copied.
  call_->Pump(100);
  title_screen_ = Screen().Text();
  // The mark is taken before ENTER is typed, so a menu that comes at once still lies behind it.
  menu_mark_ = Screen().Received().size();
  Type("\r");
  return AtMenu();
}

void FeatureCall::Type(const std::string& keys) {
  // Keys go out singly with 5 ms of reading after each, so the door's output is drained while
  // typing; 20 keys take at least 100 ms.
  for (char c : keys) {
    call_->TypeCaller(std::string(1, c));
    call_->Pump(5);
  }
}

bool FeatureCall::Wait(const std::string& text, int timeout_ms) {
  return call_->WaitCaller(text, timeout_ms);
}

bool FeatureCall::WaitRaw(const std::string& text, int timeout_ms) {
  // The mark stays where it is, so waiting again for the same text succeeds at once until
  // TakeReceived moves it.
  const std::size_t mark = received_mark_;
  return call_->WaitFor(
      [&] { return Screen().Received().find(text, mark) != std::string::npos; }, timeout_ms);
}

bool FeatureCall::AtMenu(int timeout_ms) {
  const std::size_t mark = menu_mark_;
  const bool there = call_->WaitFor(
      [&] { return Screen().Received().find("Node Number :", mark) != std::string::npos; },
      timeout_ms);
  // The prompt follows the status line.
  call_->Pump(100);
  // Moves on even after a timeout: the next AtMenu needs a status line that arrives later than
  // this.
  menu_mark_ = Screen().Received().size();
  return there;
}

std::string FeatureCall::TakeReceived() {
  const std::string& all = Screen().Received();
  // substr throws on a start beyond the end, hence the min.
  std::string part = all.substr(std::min(received_mark_, all.size()));
  received_mark_ = all.size();
  return part;
}

bool FeatureCall::Choose(const std::string& letter, const std::string& text) {
  // Both marks move before the key, so a later AtMenu or WaitRaw sees only what the choice
  // brought. Wait looks at the screen instead, so `text` should be something the menu doesn't
  // already show.
  menu_mark_ = Screen().Received().size();
  TakeReceived();
  Type(letter);
  return Wait(text);
}

bool FeatureCall::Quit() {
  menu_mark_ = Screen().Received().size();
  Type("Q");
  return call_->WaitExit(15000);
}
