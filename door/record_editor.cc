#include "door/record_editor.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>

#include "door/console_number.h"
#include "door/editor_console.h"
#include "door/number_text.h"
#include "platform/ascii_case.h"
#include "records/record_delete.h"
#include "records/record_file.h"

namespace {

constexpr const char* kDataFile = "UFO.DAT";

struct Editor {
  EditorConsole console;
  std::string notice;  // a refusal, shown with the next menu
};

struct FieldText {
  Field field;
  const char* text;
};

// What Add and Edit ask for, in record order.
constexpr std::array<FieldText, 10> kAskLabels = {{
    {Field::Shape, "UFO Shape"},
    {Field::DateSighted, "Date of Sighting"},
    {Field::CityCounty, "City/County"},
    {Field::State, "State"},
    {Field::Time, "Time"},
    {Field::Hynek, "Hynek Classification"},
    {Field::Witnesses, "Witnesses"},
    {Field::Sound, "Sound"},
    {Field::Duration, "Duration"},
    {Field::Comments, "Comments (77 characters max)"},
}};

// How Edit and List show a record; the comments follow on a line of their own.
constexpr std::array<FieldText, 9> kShowLabels = {{
    {Field::Shape, " Shape : "},
    {Field::DateSighted, " Date : "},
    {Field::CityCounty, " City/County "},
    {Field::State, " State : "},
    {Field::Time, " Time : "},
    {Field::Hynek, " Hynek : "},
    {Field::Witnesses, " Witnesses : "},
    {Field::Sound, " Sound : "},
    {Field::Duration, " Duration : "},
}};

std::string Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// A typed field as it is stored: a Backspace or DEL that reached the line
// takes back the character before it, and no other control byte is kept.
std::string TypedField(std::string_view line) {
  std::string text;
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 8 || byte == 127) {
      if (!text.empty()) text.pop_back();
    } else if (byte >= 32) {
      text += c;
    }
  }
  return text;
}

SightingRecord AskFields(Editor& e) {
  SightingRecord record;
  for (std::size_t i = 0; i < kAskLabels.size(); ++i) {
    if (i > 0) ConsolePrintLine(e.console);
    ConsolePrintLine(e.console, kAskLabels[i].text);
    ConsolePrintLine(e.console);
    record.Set(kAskLabels[i].field, TypedField(ConsoleReadLine(e.console)));
  }
  return record;
}

void ShowRecord(Editor& e, const SightingRecord& record) {
  for (const auto& label : kShowLabels)
    ConsolePrintLine(e.console, std::string(label.text) + std::string(record.Get(label.field)));
  ConsolePrintLine(e.console, " Comments : ");
  ConsolePrintLine(e.console, record.Get(Field::Comments));
}

// The signals that end the editor: Ctrl-C, Ctrl-\, a hang-up, a kill.
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Keeps Ctrl-C and hang-ups out of a step that must finish once begun; they
// arrive as soon as it is done.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kEndingSignals) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Each function returns true to go back to the menu, false to end the program.

bool Add(Editor& e) {
  for (;;) {
    ConsoleColour(e.console, 15);
    ConsoleClear(e.console);
    const int32_t count = RecordCount(kDataFile);
    ConsolePrintLine(e.console, "There are" + ConsoleNumber(count) + " UFO Sightings");
    const SightingRecord record = AskFields(e);
    {
      SignalsHeld held;
      AppendRecord(kDataFile, record);
    }
    ConsolePrintLine(e.console);
    const std::string answer = ConsoleReadLine(e.console, "Enter Another? ");
    if (answer == "Y" || answer == "y") continue;
    return answer == "N" || answer == "n" || answer.empty();
  }
}

bool Edit(Editor& e) {
  ConsoleColour(e.console, 3);
  ConsoleClear(e.console);
  const std::string answer = Trimmed(ConsoleReadNumber(e.console, "Number of Record to edit: "));
  const double number = RoundHalfEven(*WholeNumber(answer));
  const int32_t count = RecordCount(kDataFile);
  if (!(number >= 1 && number <= count)) {
    e.notice = "There is no record number " + answer +
               (count < 1 ? std::string("; UFO.DAT is empty.")
                          : "; UFO.DAT holds records 1 to " + std::to_string(count) + ".");
    return true;
  }
  const auto r = static_cast<int32_t>(number);
  ShowRecord(e, ReadRecord(kDataFile, r));
  ConsolePrintLine(e.console, "There are" + ConsoleNumber(count) + "UFO Sightings.");
  ConsolePrintLine(e.console, "Editing Record Number " + ConsoleNumber(r));
  const SightingRecord record = AskFields(e);
  {
    SignalsHeld held;
    WriteRecord(kDataFile, r, record);
  }
  ConsolePrintLine(e.console);
  ConsolePrintLine(e.console, "Saving...");
  return true;
}

bool List(Editor& e) {
  ConsoleColour(e.console, 14);
  ConsoleClear(e.console);
  ConsolePrintLine(e.console, "Listing all UFO Records...");
  const int32_t count = RecordCount(kDataFile);
  if (count < 1) return true;
  // One open for the whole list, read in large blocks, not one per record.
  ForEachRecord(kDataFile, [&](int32_t i, const SightingRecord& record) {
    ConsoleColour(e.console, 14);
    ShowRecord(e, record);
    ConsolePrintLine(e.console);
    const std::string answer = ConsoleReadLine(e.console, "Press Enter to continue... or Q to Quit ");
    if (UpperAscii(answer) == "Q") {
      ConsoleClear(e.console);
      return false;
    }
    if (i >= count) return false;  // the records counted when the list began
    ConsoleClear(e.console);
    return true;
  });
  return true;
}

bool Delete(Editor& e) {
  ConsoleClear(e.console);
  ConsoleColour(e.console, 9);
  const std::string answer = ConsoleReadLine(e.console, "Number of Record to Delete: ");
  const double number = RoundHalfEven(NumberAtFront(answer).value_or(0));
  // Any record of a large database can be deleted; a number that no record
  // number can be is refused.
  if (!(number >= -2147483648.0 && number <= 2147483647.0)) {
    e.notice = "Record number " + Trimmed(answer) +
               " is outside -2147483648 to 2147483647; nothing was deleted.";
    return true;
  }
  const auto d = static_cast<int32_t>(number);
  int32_t count;
  {
    SignalsHeld held;
    count = DeleteRecord(kDataFile, d);
  }
  if (count < 1) return true;
  ConsolePrintLine(e.console, "Deleting record number " + ConsoleNumber(d));
  ConsolePrintLine(e.console, "Done");
  return true;
}

// The menu; returns when the sysop chooses a way out.
void Menu(Editor& e) {
  for (;;) {
    ConsoleColour(e.console, 3);
    ConsoleClear(e.console);
    for (const char* line : {"[1] Add New UFO Sighting", "[2] Edit a UFO Sighting", "[3] List UFO Sightings",
                             "[4] Delete A Sighting", "[5] Quit", ""})
      ConsolePrintLine(e.console, line);
    if (!e.notice.empty()) {
      ConsolePrintLine(e.console, e.notice);
      e.notice.clear();
    }
    const std::string choice = Trimmed(ConsoleReadLine(e.console, "? "));
    bool again = false;
    if (choice == "1") again = Add(e);
    else if (choice == "2") again = Edit(e);
    else if (choice == "3") again = List(e);
    else if (choice == "4") again = Delete(e);
    if (!again) return;
  }
}

// Puts the terminal's colours back when a signal ends the editor.
extern "C" void ResetColoursAndDie(int signal_number) {
  static const char kReset[] = "\x1b[0m\n";
  if (write(STDOUT_FILENO, kReset, sizeof kReset - 1) < 0) {
    // Nothing more can be done while dying.
  }
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

int RunRecordEditor(std::istream& in, std::ostream& out, std::ostream& err, EditorOptions options) {
  Editor e;
  e.console = EditorConsole{&in, &out, options.terminal_out, options.terminal_in};
  std::optional<std::string> failure;
  try {
    Menu(e);
  } catch (const ConsoleInputEnded&) {
    ConsolePrintLine(e.console);
  } catch (const std::exception& error) {  // a DoorError names its number
    failure = error.what();
  }
  // The terminal's colours come back before any message.
  ConsoleFinish(e.console);
  if (!failure) return 0;
  err << "\nzarkane: " << *failure << std::endl;
  return 1;
}

int RunRecordEditorOnConsole() {
  EditorOptions options;
  options.terminal_out = isatty(STDOUT_FILENO) == 1;
  options.terminal_in = isatty(STDIN_FILENO) == 1;
  if (options.terminal_out)
    for (int s : kEndingSignals) ::signal(s, ResetColoursAndDie);
  // A screen goes out in one piece when the next prompt flushes it.
  std::ios::sync_with_stdio(false);
  return RunRecordEditor(std::cin, std::cout, std::cerr, options);
}
