// GetInput: one pass per wake-up, waiting in poll() between passes.
#include "kit/input/input.h"

#include "kit/input/carrier_lost.h"
#include "kit/input/time_check.h"
#include "kit/output/kit_clock.h"

#include <vector>

#include "dropfiles/caller_record.h"
#include "kit/input/detect_charset.h"
#include "kit/input/input_wait.h"
#include "kit/input/sysop_keys.h"
#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"
#include "kit/output/new_lines.h"
#include "kit/output/show_text.h"
#include "kit/output/status_line.h"
#include "kit/output/typed_letters.h"
#include "kit/screen/cp437.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"

namespace {

constexpr int kBackspace = 8;
// Most terminals send DEL for their Backspace key.
constexpr int kDelete = 127;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr size_t kMaxWrappedLines = 20;

// What one GetInput call keeps while it runs.
struct Answer {
  int start_column = 1;
  std::vector<std::string> wrapped;
  size_t Length() const {
    size_t n = InputText.size();
    for (const auto& line : wrapped) n += line.size();
    return n;
  }
};

// What an answer may hold: no control byte and no DEL ever reaches a record.
bool Printable(int c) { return c >= 32 && c < kDelete; }

bool ErasesKey(int c) { return c == kBackspace || c == kDelete; }

void MoveBothCursors() { ShowText("", 15, 0, 0, 0, Output.CurrentRow, Output.CurrentColumn, 0, 0, 0, 0); }

void Backspace(Answer& answer, bool echo) {
  if (!InputText.empty()) {
    InputText.pop_back();
    // Unseen answers (echo off) leave the screen alone: there is nothing to erase.
    if (echo) {
      if (Output.CurrentColumn > 1) {
        --Output.CurrentColumn;
      } else if (Output.CurrentRow > 1) {
        --Output.CurrentRow;
        Output.CurrentColumn = 80;
      }
      if (Caller.LocalDisplay) {
        Screen().SetCursor(Output.CurrentRow, Output.CurrentColumn);
        Screen().Write(" ");
      }
      if (!Caller.LocalMode) RemoteSend("\b \b");
      Screen().SetCursor(Output.CurrentRow, Output.CurrentColumn);
      Screen().SetCursorVisible(true);
    }
  }
  if (InputText.empty() && !answer.wrapped.empty()) {
    // Back onto the line above, after its last character (its wrap blank).
    InputText = answer.wrapped.back();
    answer.wrapped.pop_back();
    if (echo) {
      int length = static_cast<int>(InputText.size());
      Output.CurrentColumn = static_cast<int16_t>(
          answer.wrapped.empty() ? length + answer.start_column : length + 1);
      if (Output.CurrentRow > 1) --Output.CurrentRow;
      MoveBothCursors();
    }
  }
}

// Moves the word being typed to the next line when the answer reaches column 80.
void WordWrap(Answer& answer, int fg, int bg) {
  if (Output.CurrentColumn < 80) return;
  size_t blank = InputText.rfind(' ');
  if (blank == std::string::npos) return;
  std::string word = InputText.substr(blank + 1);
  answer.wrapped.push_back(InputText.substr(0, blank + 1));
  Output.CurrentColumn = static_cast<int16_t>(Output.CurrentColumn - word.size());
  ShowText(std::string(word.size(), ' '), fg, bg, 0, 0, Output.CurrentRow, Output.CurrentColumn, 1, 0, 0, 0);
  ShowText(word, fg, bg, 0, 0, 0, 0, 0, 0, 0, 0);
  InputText = word;
}

// The status line is redrawn once in each 30-second slot of the clock.
void RefreshStatusEveryHalfMinute() {
  int32_t now = ClockSeconds();
  if (now % 30 == 0) {
    if (!Call.StatusRefreshed) {
      DrawStatusLine();
      Call.StatusRefreshed = true;
    }
  } else {
    Call.StatusRefreshed = false;
  }
}

// A signal ends any call; the line itself is watched only when there is one.
void CheckCarrier() {
  if (CarrierLossPending()) CarrierLost();
  if (!Caller.LocalMode && Port() && Port()->CarrierLost()) CarrierLost();
}

int ReadRemoteKey() {
  if (Caller.LocalMode || !Port()) return 0;
  for (;;) {
    const int c = Port()->ReadChar();
    if (c == 0 || !SwallowLateReport(c)) return c;
  }
}

// The first prompt after the start-up probes is the last place a late
// answer to them may turn up.
struct FirstPromptEnds {
  ~FirstPromptEnds() { Call.LateReport.Armed = false; }
};

// The caller's next key. A CP437 caller's PC letter (a byte above 127)
// becomes its plain base letters, the second of two waiting in `pending`;
// any other byte above 127 is left for the pass to ignore.
int NextRemoteKey(std::string& pending) {
  if (!pending.empty()) {
    const int key = static_cast<unsigned char>(pending.front());
    pending.erase(0, 1);
    return key;
  }
  const int key = ReadRemoteKey();
  if (key <= kDelete) return key;
  const std::string_view letters = FoldedLetter(Cp437ToUnicode(static_cast<uint8_t>(key)));
  if (letters.empty()) return key;
  pending.assign(letters.substr(1));
  return static_cast<unsigned char>(letters.front());
}

}  // namespace

int KeyCode(std::string_view key) {
  int first = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
  int second = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  return first + 256 * second;
}

void GetInput(int maxLength, int32_t timeout, int inputFg, int inputBg, int autoReturn,
              std::string_view prompt, int promptFg, int promptBg, int row, int column, int echo) {
  Screen().SetCursorVisible(true);
  InputText.clear();
  Call.LastActivity = ClockSeconds();
  int32_t started = ClockSeconds();
  const int32_t limit = timeout < 0 ? -timeout : timeout;
  Answer answer;
  FirstPromptEnds first_prompt_ends;
  std::string folded;

  ShowText(prompt, promptFg, promptBg, 0, 0, row, column, 0, 0, 0, 1);
  answer.start_column = Output.CurrentColumn;

  for (;;) {
    // A line found gone while sending ends the call as a lost carrier, even
    // when the limits ran out while the door waited for it.
    if (CarrierLossPending()) CarrierLost();
    TimeCheck(Call.LastActivity);
    RefreshStatusEveryHalfMinute();
    CheckCarrier();

    const std::string local = ReadLocalKey();
    // A pass takes one key: with a local key waiting, the caller's stays in the
    // line's buffer for the next pass instead of being lost (a chat's Enter and
    // the caller's first letter often arrive together).
    const int remote = local.empty() ? NextRemoteKey(folded) : 0;
    // A local key string is one character, or NUL and a scan code.
    const int local_char = local.size() == 1 ? static_cast<unsigned char>(local[0]) : 0;
    bool done = false;
    // Taken now, whether or not it ends the answer: the wait must not count
    // this wake-up as one that brought nothing.
    if (remote != 0 || !local.empty()) NoteInputTaken();

    if (ErasesKey(remote) || ErasesKey(local_char)) {
      Backspace(answer, echo == 1);
    } else if (remote == kEnter || local_char == kEnter) {
      done = true;
    } else if ((Printable(remote) || Printable(local_char)) && remote < kDelete &&
               local_char < kDelete) {
      Call.LastActivity = ClockSeconds();
      const bool full = maxLength > 0 && answer.Length() >= static_cast<size_t>(maxLength);
      // Beyond the wrap buffer an answer takes no more characters.
      const bool no_room = answer.wrapped.size() >= kMaxWrappedLines && echo == 1 &&
                           Output.CurrentColumn >= 79;
      if ((full && autoReturn == 0) || no_room) {
        ShowText("", inputFg, inputBg, 0, 1, 0, 0, 0, 0, 0, 0);
      } else {
        const char key = static_cast<char>(Printable(local_char) ? local_char : remote);
        if (echo == 1) ShowText(std::string_view(&key, 1), inputFg, inputBg, 0, 0, 0, 0, 0, 0, 0, 0);
        InputText += key;
        if (echo == 1) WordWrap(answer, inputFg, inputBg);
        if (maxLength > 0 && answer.Length() >= static_cast<size_t>(maxLength) && autoReturn == 1)
          done = true;
      }
    }

    if (!local.empty()) {
      Call.LastActivity = ClockSeconds();
      const int code = KeyCode(local);
      if (code == kEsc && Call.ChatActive) {
        InputText = "\x1b";
        return;
      }
      // A chat or a shell run from this prompt does not eat its time-out.
      const int32_t before = ClockSeconds();
      SysopKey(code);
      started = (started + SecondsSince(before, ClockSeconds())) % 86400;
    }

    if (done) break;

    if (limit != 0 && SecondsSince(started, ClockSeconds()) > limit) {
      InputText = "-1";
      return;
    }

    // Sleep only when this pass found nothing: a key may still sit in a buffer.
    if (remote == 0 && local.empty()) WaitForInputOrNextSecond();
  }

  if (Call.SkipLineEnd) Call.SkipLineEnd = false;
  else NewLines(1);
  std::string whole;
  for (const auto& line : answer.wrapped) whole += line;
  InputText = whole + InputText;
}
