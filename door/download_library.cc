/*
 * Lists the offered files page by page, asks for a number and then a protocol letter, and hands
 * the chosen path to that protocol's program. An answer out of range clears the screen and shows
 * the list again; Q leaves. Answers come back in the global InputText, so each is read out before
 * the next question is asked.
 */
#include "door/download_library.h"

#include <cstddef>
#include <string>
#include <vector>

#include "door/download_list.h"
#include "door/number_text.h"
#include "door/print_text.h"
#include "door/protocol_run.h"
#include "dropfiles/caller_record.h"
#include "kit/input/file_checks.h"
#include "kit/input/input.h"
#include "kit/input/press_enter.h"
#include "kit/output/clear_screen.h"
#include "kit/output/new_lines.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"

namespace {

constexpr const char* kListName = "download.ctl";
constexpr int kEntriesPerPage = 15;

void ShowEntries(const std::vector<DownloadEntry>& entries) {
  int page = 1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PromptText(12, WholeNumberText(static_cast<int64_t>(i + 1)));
    PrintText(11, "     " + entries[i].description);
    ++page;
    // The pause follows the 15th entry of a page at once, so a list of exactly 15 still pauses
    // before the question.
    if (page > kEntriesPerPage) {
      PressEnter();
      page = 1;
    }
  }
}

// The chosen entry number, or 0 to show the list again, or -1 to leave.
int ChooseNumber() {
  GetInput(20, 180, 14, 1, 1, "Input NUMBER of file to Download ( Q to QUIT ) : ", 3, 0, 0, 0, 1);
  if (UpperAscii(InputText) == "Q") return -1;
  const double value = AnswerValue(InputText);
  // The range is tested before rounding: 0.6 is refused although it would round to 1, while 2.5
  // passes and becomes entry 2.
  if (value < 1 || value > kLastChoosableEntry) return 0;
  return static_cast<int>(RoundHalfEven(value));
}

}  // namespace

void DownloadLibrary() {
  int chosen = 0;
  while (chosen == 0) {
    ClearScreen(0);
    if (FileMissing(kListName)) {
      PrintText(12, "No Files To Download.");
      PressEnter();
      return;
    }
    NewLines(1);
    PrintText(3, "The SysOp of this Board has made the following file(s) available to you ");
    PrintText(3, "to help you in your research.");
    NewLines(2);
    ShowEntries(ReadDownloadList(kListName));
    chosen = ChooseNumber();
  }
  if (chosen < 0) return;

  NewLines(1);
  PrintText(14, " [~X~] modem");
  PrintText(14, " [~Y~] modem");
  PrintText(14, " [~Z~] modem");
  NewLines(1);
  GetInput(1, 180, 14, 1, 1, "Download Protocol : ", 3, 0, 0, 0, 1);
  const std::string letter = UpperAscii(InputText);
  Caller.DefaultProtocol = letter;

  // The list is read again: the entry is the one in the file now.
  const std::vector<DownloadEntry> entries = ReadDownloadList(kListName);
  // chosen is at least 1 here, so the subtraction cannot wrap. The upper bound is checked only
  // now, against the second reading.
  const std::size_t index = static_cast<std::size_t>(chosen - 1);
  if (index >= entries.size() || !entries[index].has_path) {
    PrintText(12, " You have entered an Incorrect Number to Download...");
    PressEnter();
    return;
  }
  const std::string program = ProtocolProgram(letter);
  // A letter that has no program ends the download without a message.
  if (program.empty()) return;
  RunProtocol(program, entries[index].path);
}
