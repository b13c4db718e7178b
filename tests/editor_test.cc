// The sysop's record editor, driven end to end: the real `zarkane EDITOR`
// in a scratch directory, fed through standard input.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/sighting_record.h"
#include "support/call_harness.h"
#include "support/piped_run.h"
#include "testsupport/scratch_dir.h"

namespace {

// Runs the editor as a separate program on a UFO.DAT written by the test, then compares its
// complete output and the exact bytes of the database. Numbered and Typed build the records, Bytes
// and RecordsOf turn them into the file's image, and kMenu, kQuestions and Shown are put together
// into the expected output. Most tests feed all answers at once through Run, so a list must hold
// one line for each question in the order asked. Two tests use CallHarness instead, because
// colours and clearing need a terminal.
const std::string kMenu =
    "[1] Add New UFO Sighting\n[2] Edit a UFO Sighting\n[3] List UFO Sightings\n"
    "[4] Delete A Sighting\n[5] Quit\n\n? ";

// The ten questions of Add and Edit, as printed.
const std::string kQuestions =
    "UFO Shape\n\n"
    "\nDate of Sighting\n\n\nCity/County\n\n\nState\n\n\nTime\n\n\nHynek Classification\n\n"
    "\nWitnesses\n\n\nSound\n\n\nDuration\n\n\nComments (77 characters max)\n\n";

// Shape, date, place and comments depend on n, so a record that is lost, moved or overwritten
// shows up in a comparison of the file. The date uses only the last digit: 12 gives 05/02/94.
SightingRecord Numbered(int n) {
  SightingRecord r;
  r.Set(Field::Shape, "DISC " + std::to_string(n));
  r.Set(Field::DateSighted, "05/0" + std::to_string(n % 10) + "/94");
  r.Set(Field::CityCounty, "TOWN " + std::to_string(n));
  r.Set(Field::State, "OH");
  r.Set(Field::Time, "9:15PM");
  r.Set(Field::Hynek, "NL");
  r.Set(Field::Witnesses, "2");
  r.Set(Field::Sound, "NONE");
  r.Set(Field::Duration, "3 MINUTES");
  r.Set(Field::Comments, "SIGHTING NUMBER " + std::to_string(n));
  return r;
}

// Records lie end to end in the file with no separator, so joining these strings gives the whole
// database.
std::string Bytes(const SightingRecord& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

std::string RecordsOf(const std::vector<int>& numbers) {
  std::string out;
  for (int n : numbers) out += Bytes(Numbered(n));
  return out;
}

// Both ends are included, and a last below first gives an empty list.
std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int n = first; n <= last; ++n) v.push_back(n);
  return v;
}

// remove() only moves the kept numbers forward; erase() then cuts off the rest. The list is taken
// by value, so the caller's stays as it was.
std::vector<int> AllBut(std::vector<int> v, int n) {
  v.erase(std::remove(v.begin(), v.end(), n), v.end());
  return v;
}

// Serves for typed input and for expected output. The last line gets its newline too, and an empty
// string stands for Enter alone.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The record as Edit and List show it.
std::string Shown(const SightingRecord& r) {
  // Get returns the field at its full width, so the padding blanks are part of the expected
  // output.
  auto f = [&](Field field) { return std::string(r.Get(field)); };
  return Lines({" Shape : " + f(Field::Shape), " Date : " + f(Field::DateSighted),
                " City/County " + f(Field::CityCounty), " State : " + f(Field::State),
                " Time : " + f(Field::Time), " Hynek : " + f(Field::Hynek),
                " Witnesses : " + f(Field::Witnesses), " Sound : " + f(Field::Sound),
                " Duration : " + f(Field::Duration), " Comments : ", f(Field::Comments)});
}

// Must stay in the order of kFieldLayout, because Typed pairs the two by index. Small letters show
// that case is kept, and the 80 c's are three more than the comments field holds.
const std::vector<std::string> kTypedFields = {
    "saucer", "7/4/97", "Roswell", "NM", "11:30pm", "CE2", "3", "whine", "5 min", std::string(80, 'c')};

SightingRecord Typed() {
  SightingRecord r;
  for (std::size_t i = 0; i < kTypedFields.size(); ++i) r.Set(kFieldLayout[i].field, kTypedFields[i]);
  return r;
}

// GoogleTest makes a new fixture for each test, so each starts in an empty directory. Cases looped
// within one test share that directory and have to write UFO.DAT afresh.
class EditorTest : public ::testing::Test {
 protected:
  // Input ends after the last typed line, so a list that is too short tests the end of input
  // rather than waiting for ever.
  PipedResult Run(const std::vector<std::string>& typed, const std::string& word = "EDITOR") {
    return RunPiped({ZARKANE_PATH, word}, dir_.path(), Lines(typed));
  }
  // The editor run by the sysop at a terminal, no caller's line.
  CallOptions OnATerminal() const {
    CallOptions options;
    options.args = {"EDITOR"};
    options.directory = dir_.path();
    options.line = CallerLine::kNone;
    return options;
  }
  // Replaces the whole file, which lets a loop start each case from a known state. An empty list
  // makes an empty file, which is not the same as a missing one.
  void Database(const std::vector<int>& numbers) { WriteWholeFile(dir_.File("UFO.DAT"), RecordsOf(numbers)); }
  std::string DatabaseNow() const { return ReadWholeFile(dir_.File("UFO.DAT")); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // The iterator gives names in no fixed order, hence the sort below. Comparing all names also
    // catches temporary files left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  ScratchDir dir_;
};

TEST_F(EditorTest, AddCountsAppendsAndKeepsTheCaseTyped) {
  Database(Range(1, 12));
  // The input is 24 lines: the choice 1, ten fields, y, ten fields, n and the choice 5. The y goes
  // straight to the next record without the menu, and the count shown has risen from 12 to 13.
  const auto run = Run(With(With({"1"}, kTypedFields), With({"y"}, With(kTypedFields, {"n", "5"}))));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, kMenu + "There are 12  UFO Sightings\n" + kQuestions + "\nEnter Another? " +
                         "There are 13  UFO Sightings\n" + kQuestions + "\nEnter Another? " + kMenu);
  EXPECT_EQ(DatabaseNow(), RecordsOf(Range(1, 12)) + Bytes(Typed()) + Bytes(Typed()));
  // The sysop's records are not sent on: nothing goes to UFO.TMP.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"UFO.DAT", "UFO.LCK"}));
  // The shape is 25 characters wide: six letters and 19 blanks.
  EXPECT_EQ(Typed().Get(Field::Shape), "saucer" + std::string(19, ' '));
  EXPECT_EQ(Typed().Get(Field::Comments), std::string(77, 'c'));
}

TEST_F(EditorTest, ControlBytesNeverReachARecord) {
  Database({});
  std::vector<std::string> typed = kTypedFields;
  // The literal is split because a hex escape takes in every hex digit after it, and the e of "er"
  // is one. The x is there to be deleted, which leaves "saucer".
  typed[0] = "saucx\x7f" "er";      // DEL takes back a character, as Backspace does
  typed[2] = "Ros\x01well\x1b";     // other control bytes are dropped
  typed[4] = "\b\b11:30pm";         // nothing to take back at the start
  const auto run = Run(With(With({"1"}, typed), {"n", "5"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The record is byte for byte the one that plain typing gives, so the stray bytes neither stay
  // nor shift a field.
  EXPECT_EQ(DatabaseNow(), Bytes(Typed()));
}

TEST_F(EditorTest, AnswersToEnterAnother) {
  // N, n and Enter alone go back to the menu; "x" and even "yes" end the program, which leaves the
  // 5 unread.
  struct Case { std::string answer; bool menu_again; } cases[] = {
      {"N", true}, {"n", true}, {"", true}, {"x", false}, {"yes", false}};
  for (const auto& c : cases) {
    Database({});
    const auto run = Run(With(With({"1"}, kTypedFields), {c.answer, "5"}));
    EXPECT_EQ(run.exit_code, 0) << c.answer;
    const std::string added = kMenu + "There are 0  UFO Sightings\n" + kQuestions + "\nEnter Another? ";
    EXPECT_EQ(run.out, c.menu_again ? added + kMenu : added) << '"' << c.answer << '"';
    // The record is written before the question is asked, so it is there whatever the answer.
    EXPECT_EQ(DatabaseNow(), Bytes(Typed())) << c.answer;
  }
}

TEST_F(EditorTest, EveryOtherMenuAnswerEndsTheProgram) {
  Database(Range(1, 2));
  for (const char* answer : {"5", "6", "Q", "q", "", " 5 ", "11"}) {
    // The 1 would start an Add if the program were still reading, so output of just one menu
    // proves that it ended. "11" must not pass for 1.
    const auto run = Run({answer, "1"});
    EXPECT_EQ(run.exit_code, 0) << answer;
    EXPECT_EQ(run.out, kMenu) << '"' << answer << '"';
  }
  EXPECT_EQ(DatabaseNow(), RecordsOf(Range(1, 2)));
  // Blanks around a choice are dropped.
  EXPECT_EQ(Run({"  3 ", "q", "5"}).out.rfind(kMenu + "Listing all UFO Records...\n", 0), 0u);
}

TEST_F(EditorTest, EditShowsAsksAgainForANumberAndWritesInPlace) {
  Database(Range(1, 12));
  // "five" and the empty line are no numbers, so the question is printed three times before 5 is
  // taken.
  const auto run = Run(With({"2", "five", "", "5"}, kTypedFields));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // No choice follows the ten fields, so the menu meets the end of input and the program closes
  // the line with the final newline.
  EXPECT_EQ(run.out, kMenu + "Number of Record to edit: Number of Record to edit: Number of Record to edit: " +
                         Shown(Numbered(5)) + "There are 12 UFO Sightings.\nEditing Record Number  5 \n" +
                         kQuestions + "\nSaving...\n" + kMenu + "\n");
  // Record 5 is replaced where it stands: four records before it and seven after it keep their
  // bytes and places.
  EXPECT_EQ(DatabaseNow(), RecordsOf(Range(1, 4)) + Bytes(Typed()) + RecordsOf(Range(6, 12)));
}

TEST_F(EditorTest, EditRefusesNumbersOutsideTheDatabase) {
  // A number outside the database is not asked for again, unlike an answer that is no number; the
  // menu returns with a notice that quotes the answer as typed. An empty database has its own
  // wording, as it has no range to name.
  struct Case { std::vector<int> records; std::string answer; std::string message; } cases[] = {
      {Range(1, 3), "4", "There is no record number 4; UFO.DAT holds records 1 to 3."},
      {Range(1, 3), "0", "There is no record number 0; UFO.DAT holds records 1 to 3."},
      {Range(1, 3), "-2", "There is no record number -2; UFO.DAT holds records 1 to 3."},
      {Range(1, 3), "1e9", "There is no record number 1e9; UFO.DAT holds records 1 to 3."},
      {{}, "1", "There is no record number 1; UFO.DAT is empty."},
  };
  for (const auto& c : cases) {
    Database(c.records);
    const auto run = Run({"2", c.answer, "5"});
    EXPECT_EQ(run.exit_code, 0);
    // The menu's last two characters are "? ", so cutting them off makes room for the notice
    // between the choices and the question mark.
    const std::string menu_with_notice = kMenu.substr(0, kMenu.size() - 2) + c.message + "\n? ";
    EXPECT_EQ(run.out, kMenu + "Number of Record to edit: " + menu_with_notice) << c.answer;
    EXPECT_EQ(DatabaseNow(), RecordsOf(c.records)) << c.answer;
  }
}

TEST_F(EditorTest, ListGoesThroughTheRecordsUntilQ) {
  const std::string prompt = "\nPress Enter to continue... or Q to Quit ";
  // The prompt follows the last record as well, so two records take two Enters. An empty database
  // gives no prompt, and the next line typed goes to the menu.
  struct Case { std::vector<int> records; std::vector<std::string> typed; std::string listed; } cases[] = {
      {Range(1, 2), {"3", "", "", "5"}, Shown(Numbered(1)) + prompt + Shown(Numbered(2)) + prompt},
      {Range(1, 3), {"3", "q", "5"}, Shown(Numbered(1)) + prompt},
      {Range(1, 3), {"3", "", "Q", "5"}, Shown(Numbered(1)) + prompt + Shown(Numbered(2)) + prompt},
      {{}, {"3", "5"}, ""},
  };
  for (const auto& c : cases) {
    Database(c.records);
    const auto run = Run(c.typed);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, kMenu + "Listing all UFO Records...\n" + c.listed + kMenu);
  }
}

TEST_F(EditorTest, DeleteTakesTheRoundedLeadingNumber) {
  // Halves go to the even neighbour: 2.5 deletes record 2, but 3.5 deletes record 4. Text with no
  // leading number counts as 0, and "1st" as 1. A number that is not negative is shown with a
  // blank where the minus would be. The 40000 case goes beyond sixteen bits in both the number and
  // the record count.
  struct Case { std::string answer; std::vector<int> before; std::vector<int> after; std::string shown; } cases[] = {
      {"3", Range(1, 5), {1, 2, 4, 5}, " 3 "},
      {"abc", Range(1, 3), Range(1, 3), " 0 "},
      {"9", Range(1, 3), Range(1, 3), " 9 "},
      {"-5", Range(1, 3), Range(1, 3), "-5 "},
      {"2.5", Range(1, 4), {1, 3, 4}, " 2 "},
      {"3.5", Range(1, 4), {1, 2, 3}, " 4 "},
      {"1st", Range(1, 2), {2}, " 1 "},
      {"32767", Range(1, 2), Range(1, 2), " 32767 "},
      {"40000", Range(1, 40001), AllBut(Range(1, 40001), 40000), " 40000 "},
  };
  for (const auto& c : cases) {
    Database(c.before);
    const auto run = Run({"4", c.answer, "5"});
    EXPECT_EQ(run.exit_code, 0);
    // Done is printed even when no record has that number and the file stays as it was.
    EXPECT_EQ(run.out, kMenu + "Number of Record to Delete: Deleting record number " + c.shown + "\nDone\n" + kMenu)
        << c.answer;
    EXPECT_EQ(DatabaseNow(), RecordsOf(c.after)) << c.answer;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"UFO.DAT", "UFO.LCK"})) << c.answer;
  }
}

TEST_F(EditorTest, DeleteRefusesNumbersBeyondThirtyTwoBits) {
  // The first two lie one step outside the range. 2147483647.5 is inside until it is rounded to
  // the even 2147483648, and 1e999 is too large even for a double.
  for (const char* answer : {"2147483648", "-2147483649", "1e10", "2147483647.5", "1e999"}) {
    Database(Range(1, 3));
    const auto run = Run({"4", answer, "5"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, kMenu + "Number of Record to Delete: " + kMenu.substr(0, kMenu.size() - 2) +
                           "Record number " + answer +
                           " is outside -2147483648 to 2147483647; nothing was deleted.\n? ");
    EXPECT_EQ(DatabaseNow(), RecordsOf(Range(1, 3))) << answer;
  }
}

TEST_F(EditorTest, DeleteOnAnEmptyOrMissingDatabaseSaysNothing) {
  // The missing file must come first, because that run leaves an empty UFO.DAT behind in the same
  // directory.
  for (bool missing : {true, false}) {
    if (!missing) Database({});
    const auto run = Run({"4", "1", "5"});
    // The number is still asked for and read, but neither "Deleting record number" nor "Done"
    // follows.
    EXPECT_EQ(run.out, kMenu + "Number of Record to Delete: " + kMenu);
    EXPECT_EQ(DatabaseNow(), "");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"UFO.DAT", "UFO.LCK"}));
  }
}

TEST_F(EditorTest, EndOfInputEndsCleanlyWithNothingHalfWritten) {
  // Input stops at the menu, after two of an Add's ten fields, at Edit's number, after the first
  // field of an Edit, after a list of both records, and at Delete's number.
  const std::vector<std::vector<std::string>> inputs = {
      {}, {"1", "saucer", "7/4/97"}, {"2"}, {"2", "1", "x"}, {"3", "", ""}, {"4"}};
  for (const auto& typed : inputs) {
    Database(Range(1, 2));
    const auto run = Run(typed);
    EXPECT_EQ(run.exit_code, 0) << typed.size();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.back(), '\n');
    // An Add or Edit that is cut short writes nothing, so the fields already typed are dropped.
    EXPECT_EQ(DatabaseNow(), RecordsOf(Range(1, 2))) << typed.size();
  }
}

TEST_F(EditorTest, FileErrorNamesTheErrorAndFails) {
  // The directory has the database's name in small letters, so the error also shows that the
  // editor finds UFO.DAT without regard to case.
  ASSERT_EQ(mkdir(dir_.File("ufo.dat").c_str(), 0755), 0);  // not a file at all
  for (const char* choice : {"1", "3", "4"}) {
    const auto run = Run({choice, "1"});
    EXPECT_EQ(run.exit_code, 1) << choice;
    EXPECT_NE(run.err.find("Path/File access error"), std::string::npos) << run.err;
  }
}

TEST_F(EditorTest, CommandLineSpellings) {
  Database(Range(1, 2));
  // Blanks before the word and its case make no difference.
  for (const char* word : {"editor", "  EdItOr"}) EXPECT_EQ(Run({"5"}, word).out, kMenu) << word;
}

TEST_F(EditorTest, ATerminalGetsColoursClearingAndPcGlyphs) {
  SightingRecord r = Numbered(1);
  r.Set(Field::Shape, "caf\x82 \x1b[2J");  // a PC byte and a stray ESC from some other system
  WriteWholeFile(dir_.File("UFO.DAT"), Bytes(r));
  CallHarness call(OnATerminal());
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitSysop("[5] Quit")) << call.Sysop().Text();
  EXPECT_EQ(call.Sysop().Row(1), "[1] Add New UFO Sighting");
  // Column 2 holds the digit 1 of "[1]".
  EXPECT_EQ(call.Sysop().Cell(1, 2).fg, 6);  // colour 3, cyan
  call.TypeSysop("3\r");
  ASSERT_TRUE(call.WaitSysop("Press Enter")) << call.Sysop().Text();
  EXPECT_FALSE(call.Sysop().Contains("[5] Quit")) << "the screen was not cleared";
  // Byte 82h appears as é. The ESC appears as the left arrow, its PC glyph, with "[2J" as plain
  // text after it, so a stored record cannot clear the sysop's screen.
  EXPECT_TRUE(call.Sysop().Contains(" Shape : caf\xc3\xa9 \xe2\x86\x90[2J")) << call.Sysop().Text();
  EXPECT_EQ(call.Sysop().Cell(1, 1).fg, 3);  // colour 14, yellow
  EXPECT_TRUE(call.Sysop().Cell(1, 1).bold);
  call.TypeSysop("\r");
  ASSERT_TRUE(call.WaitSysop("[5] Quit"));
  // Typed UTF-8 is stored as PC characters.
  call.TypeSysop("2\r1\r");
  // Ten answers for the ten questions; only the shape has text.
  for (const char* field : {"d\xc3\xa9j\xc3\xa0 vu", "", "", "", "", "", "", "", "", ""}) {
    call.TypeSysop(std::string(field) + "\r");
  }
  ASSERT_TRUE(call.WaitSysop("[5] Quit"));
  call.TypeSysop("5\r");
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
  // The accented letters take two bytes each as typed and one each in the file. The eighth byte is
  // the first blank of the padding.
  EXPECT_EQ(ReadWholeFile(dir_.File("UFO.DAT")).substr(0, 8), "d\x82j\x85 vu ");
}


TEST_F(EditorTest, EachScreenHasItsOwnColourAndTheMenuGetsCyanBack) {
  Database(Range(1, 1));
  CallHarness call(OnATerminal());
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitSysop("[5] Quit")) << call.Sysop().Text();
  // One letter for each field, in the order of the questions.
  const std::string ten_fields = "a\rb\rc\rd\re\rf\rg\rh\ri\rj\r";
  // The terminal's palette is ANSI's: PC 15 is bold white (7), 9 bold blue
  // (4), 14 bold yellow (3), 3 plain cyan (6).
  struct Case { const char* choice; const char* first_line; int fg; bool bold; std::string back; } cases[] = {
      {"1", "There are 1  UFO Sightings", 7, true, ten_fields + "n\r"},
      {"4", "Number of Record to Delete:", 4, true, "7\r"},
      {"2", "Number of Record to edit:", 6, false, "1\r" + ten_fields},
      {"3", "Listing all UFO Records...", 3, true, "q\r"},
  };
  for (const auto& c : cases) {
    call.TypeSysop(std::string(c.choice) + "\r");
    ASSERT_TRUE(call.WaitSysop(c.first_line)) << c.choice << "\n" << call.Sysop().Text();
    // The heading must be at the start of the top row, which holds only if the menu was cleared
    // away first.
    EXPECT_EQ(call.Sysop().Row(1).rfind(c.first_line, 0), 0u) << call.Sysop().Text();
    EXPECT_EQ(call.Sysop().Cell(1, 1).fg, c.fg) << c.choice;
    EXPECT_EQ(call.Sysop().Cell(1, 1).bold, c.bold) << c.choice;
    call.TypeSysop(c.back);
    ASSERT_TRUE(call.WaitSysop("[5] Quit")) << c.choice << "\n" << call.Sysop().Text();
    EXPECT_EQ(call.Sysop().Cell(1, 2).fg, 6) << "the menu after " << c.choice;
    EXPECT_FALSE(call.Sysop().Cell(1, 2).bold) << "the menu after " << c.choice;
  }
  call.TypeSysop("5\r");
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
  // Add wrote record 2, Edit put the same letters into record 1.
  SightingRecord letters;
  // The first field gets 'a' and the tenth 'j', as typed through ten_fields.
  for (std::size_t i = 0; i < kFieldLayout.size(); ++i)
    letters.Set(kFieldLayout[i].field, std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(DatabaseNow(), Bytes(letters) + Bytes(letters));
}

}  // namespace
