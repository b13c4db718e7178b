/*
 * Runs the journal: each screen function draws its screen, asks for an answer and returns the
 * screen to show next, until that is kMainMenu. JournalState carries what one screen leaves for
 * another. A successful article search leaves the reader open just after the title line, with the
 * title in line and the search text in target, and ShowArticle reads on from there. On their other
 * ways out the reading screens close the file.
 */
#include "door/journal.h"

#include <memory>
#include <string>

#include "door/journal_lines.h"
#include "door/print_text.h"
#include "door/screen_helpers.h"
#include "kit/input/file_checks.h"
#include "kit/input/press_enter.h"
#include "kit/output/clear_screen.h"
#include "kit/output/new_lines.h"
#include "kit/output/show_text.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"
#include "platform/line_reader.h"

namespace {

constexpr const char* kJournalName = "UFO.jnl";
// Counts titles in the index and text lines in an article; both ask their question right after the
// 16th.
constexpr int kLinesPerPage = 16;

// kAskWithScreen and kAskAfterIndex put the same question, but the second leaves the index titles
// visible above it. kMainMenu is the end state and draws nothing.
enum class Screen { kMenu, kIndex, kAskWithScreen, kAskAfterIndex, kArticle, kMainMenu };

// What the journal keeps while it runs.
struct JournalState {
  std::unique_ptr<LineReader> file;  // open while a screen reads it
  std::string target;                // "@" + the answer in upper case
  std::string line;                  // the current journal line
};

void Heading(const std::string& text) { ShowText(text, 1, 7, 0, 0, 2, 1, 1, 1, 0, 1); }

void FreshPage(const std::string& heading) {
  ClearScreen(0);
  PrintBar();
  Heading(heading);
  NewLines(2);
}

Screen JournalMenu(JournalState& s) {
  ClearScreen(0);
  if (FileMissing(kJournalName)) {
    PrintText(12, " No Journal Exists");
    PressEnter();
    return Screen::kMainMenu;
  }
  s.file.reset();
  PrintBar();
  ShowText("Online UFO Journal", 4, 7, 0, 0, 2, 1, 1, 1, 0, 1);
  NewLines(3);
  PrintText(9, "        Here you will be able to read articles and information on certain ");
  PrintText(9, " subjects than is available from the UFO Database section of this Program.");
  NewLines(2);
  PrintText(5, "|[|1|]| @Index of Articles and Subjects & Select@");
  PrintText(5, "|[|2|]| @Enter an Article or Subject to Read@");
  PrintText(5, "|[|3|]| @Quit to Main Menu@");
  AskAnswer(1);
  if (InputText == "1") return Screen::kIndex;
  if (InputText == "2") return Screen::kAskWithScreen;
  // 3 and any other answer leave the journal.
  return Screen::kMainMenu;
}

Screen JournalIndex(JournalState& s) {
  const std::string heading = "Zarkane UFO Journal Index";
  FreshPage(heading);
  s.file = std::make_unique<LineReader>(kJournalName);
  int page = 1;
  while (!s.file->AtEnd()) {
    const std::string line = s.file->ReadLine();
    // Article text and end lines are passed over before the page count, so a page fills with
    // titles however long the articles are.
    if (!IsTitleLine(line)) continue;
    PrintText(15, IndexTitle(line));
    ++page;
    // This question comes even when the 16th title was the last one. Going on then clears the page
    // and shows only the closing question below the heading.
    if (page > kLinesPerPage) {
      PromptText(3, "[^S^]elect [^M^]ore or [^Q^]uit : ");
      AskAnswer(1);
      const std::string answer = UpperAscii(InputText);
      if (answer == "S" || answer == "Q") {
        s.file.reset();
        return answer == "S" ? Screen::kAskAfterIndex : Screen::kMainMenu;
      }
      FreshPage(heading);
      page = 1;
    }
  }
  PromptText(3, "[^S^]elect or [^Q^]uit : ");
  AskAnswer(1);
  s.file.reset();
  return UpperAscii(InputText) == "S" ? Screen::kAskAfterIndex : Screen::kMainMenu;
}

Screen AskArticle(JournalState& s, bool own_screen) {
  if (own_screen) {
    FreshPage("Selecting an Article from Zarkane Journal");
    PrintText(12, "If you don't know the name of an Article Select Index Articles from Prior Menu");
  }
  PromptText(10, " Enter }ARTICLE NAME} to read or }Q} to Quit : ");
  AskAnswer(40);
  // A plain "Q" is taken as quit before any search, even if an article bears that title.
  if (UpperAscii(InputText) == "Q") return Screen::kMainMenu;
  s.target = ArticleTarget(InputText);
  ClearScreen(0);
  PrintText(4, "Searching....");
  s.file = std::make_unique<LineReader>(kJournalName);
  while (!s.file->AtEnd()) {
    s.line = s.file->ReadLine();
    // The first match wins, so a later article with the same title is not reached. The reader
    // stays open here because ShowArticle needs its position.
    if (TitleMatches(s.line, s.target)) return Screen::kArticle;
  }
  s.file.reset();
  PrintText(12, "Article not found.");
  PressEnter();
  return Screen::kMainMenu;
}

Screen ShowArticle(JournalState& s) {
  const std::string heading = ArticleHeading(s.target);
  FreshPage(heading);
  int page = 1;
  // With the lines "@A", "text" and "!", the first pass tests the title and shows "text", the
  // second tests "text" and shows "!", and the third tests "!" and ends.
  for (;;) {
    // The test looks at the line shown in the previous pass, so the end line
    // is shown before "End of Article." and the title never ends it. An
    // article that runs to the end of the file ends there.
    if (IsEndLine(s.line) || s.file->AtEnd()) {
      PrintText(2, "End of Article.");
      PressEnter();
      s.file.reset();
      return Screen::kMainMenu;
    }
    s.line = s.file->ReadLine();
    PrintText(10, s.line);
    ++page;
    if (page > kLinesPerPage) {
      PromptText(8, "[^M^]ore or [^Q^]uit :");
      AskAnswer(1);
      if (UpperAscii(InputText) == "Q") {
        s.file.reset();
        // Quitting between pages returns to the journal menu, whereas reaching the end of the
        // article returns to the main menu.
        return Screen::kMenu;
      }
      FreshPage(heading);
      page = 1;
    }
  }
}

}  // namespace

void Journal() {
  JournalState state;
  Screen screen = Screen::kMenu;
  // The loop condition stops at kMainMenu before the switch sees it, so that case only completes
  // the list of screens.
  while (screen != Screen::kMainMenu) {
    switch (screen) {
      case Screen::kMenu: screen = JournalMenu(state); break;
      case Screen::kIndex: screen = JournalIndex(state); break;
      case Screen::kAskWithScreen: screen = AskArticle(state, true); break;
      case Screen::kAskAfterIndex: screen = AskArticle(state, false); break;
      case Screen::kArticle: screen = ShowArticle(state); break;
      case Screen::kMainMenu: break;
    }
  }
}
