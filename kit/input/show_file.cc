// ShowFile and ShowPagedFile: the sysop's display files on both screens.
#include "kit/input/show_file.h"

#include "kit/input/file_checks.h"
#include "kit/output/kit_clock.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string_view>
#include <vector>

#include "dropfiles/caller_record.h"
#include "kit/input/carrier_lost.h"
#include "kit/input/press_enter.h"
#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"
#include "kit/output/clear_screen.h"
#include "kit/output/new_lines.h"
#include "kit/output/show_text.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/state/door_config.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"
#include "platform/dos_name.h"
#include "platform/error.h"
#include "platform/line_reader.h"

namespace {

constexpr size_t kBlock = 256;
constexpr int kPageLines = 21;
// A display file ends at its first Ctrl-Z, as on DOS: art packs put a SAUCE
// record (and a COMNT block) after it, which is no text for any screen.
constexpr char kEndOfFile = '\x1a';

// Cuts `bytes` at an end-of-file mark; true when there was one.
bool CutAtEndOfFile(std::string_view& bytes) {
  const size_t end = bytes.find(kEndOfFile);
  if (end == std::string_view::npos) return false;
  bytes = bytes.substr(0, end);
  return true;
}

bool CutAtEndOfFile(std::string& line) {
  const size_t end = line.find(kEndOfFile);
  if (end == std::string::npos) return false;
  line.erase(end);
  return true;
}

// "File not found!" for a missing display file; false when it is missing.
bool ShownIfMissing(const std::string& name) {
  if (FileExists(name)) return true;
  NewLines(1);
  ShowText("File not found!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
  WaitSeconds(2);
  return false;
}

std::ifstream OpenDisplayFile(const std::string& name) {
  std::string path = FindDosName(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) RaiseErrno(errno ? errno : ENOENT, 0, name);
  return in;
}

void CheckCarrier() {
  if (!Caller.LocalMode && CarrierLossPending()) CarrierLost();
}

bool CallerAborts() {
  if (Caller.LocalMode || !Port()) return false;
  int c = Port()->ReadChar();
  return c == 'Q' || c == 'q' || c == 'X' || c == 'x' || c == ' ';
}

void Send(std::string_view bytes) {
  if (!Caller.LocalMode) RemoteSend(bytes);
  CheckCarrier();
}

}  // namespace

bool MovesCursor(const std::string& line) {
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] != '\x1b' || line[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';')) ++j;
    if (j < line.size()) {
      const char final = UpperAsciiChar(line[j]);
      if (final == 'A' || final == 'B' || final == 'C' || final == 'D' || final == 'S') return true;
    }
  }
  return false;
}

void ShowFile(const std::string& raw_name, int, int) {
  const std::string name = Trimmed(raw_name);
  if (!ShownIfMissing(name)) return;
  std::ifstream in = OpenDisplayFile(name);
  std::vector<char> block(kBlock);
  for (;;) {
    if (CallerAborts()) break;
    if (!ReadLocalKey().empty()) break;
    in.read(block.data(), kBlock);
    std::streamsize got = in.gcount();
    if (got <= 0) break;
    std::string_view bytes(block.data(), static_cast<size_t>(got));
    const bool ended = CutAtEndOfFile(bytes);
    if (Caller.LocalDisplay) Screen().Write(bytes);
    Send(bytes);
    if (ended || got < static_cast<std::streamsize>(kBlock)) break;
  }
  if (in.bad()) RaiseError(err::kDeviceIoError, 0, name);
  Screen().SetTextAttribute(0x0f);
}

void ShowPagedFile(const std::string& raw_name, int, int) {
  const std::string name = Trimmed(raw_name);
  if (!ShownIfMissing(name)) return;
  ShowText("", 15, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  int line_count = 1;

  bool moves_cursor = false;
  {
    std::ifstream first = OpenDisplayFile(name);
    for (std::string line; !moves_cursor && ReadCrLfLine(first, line);) {
      const bool ended = CutAtEndOfFile(line);
      moves_cursor = MovesCursor(line);
      if (ended) break;
    }
  }

  std::ifstream in = OpenDisplayFile(name);
  std::string line;
  if (moves_cursor) {
    // Sent as stored, line ends kept, in one stream without pauses: the file
    // places everything itself, and ANSI editors write runs of blanks as
    // cursor moves on every line.
    int lines = 0;
    char last = '\n';
    std::vector<char> block(kBlock);
    for (;;) {
      in.read(block.data(), kBlock);
      const std::streamsize got = in.gcount();
      if (got <= 0) break;
      std::string_view bytes(block.data(), static_cast<size_t>(got));
      const bool ended = CutAtEndOfFile(bytes);
      for (char c : bytes) lines += c == '\n';
      if (!bytes.empty()) last = bytes.back();
      if (Caller.LocalDisplay) Screen().Write(bytes);
      Send(bytes);
      if (ended) break;
    }
    if (last != '\n') ++lines;
    // A file that filled the screen has scrolled it itself: the prompt that
    // follows must not scroll it further (no line end added at row 23).
    Output.CurrentRow = static_cast<int16_t>(std::clamp(lines, 1, kWindowRows - 1));
    Output.CurrentColumn = 1;
  } else {
    for (bool ended = false; !ended && ReadCrLfLine(in, line);) {
      // The text before the mark is the file's last line; nothing at all
      // when the mark starts a line.
      ended = CutAtEndOfFile(line);
      if (ended && line.empty()) break;
      if (Caller.LocalDisplay) {
        Screen().SetTextAttribute(0x0f);
        Screen().Write(line + "\r\n");
      }
      Send(line + std::string("\0\r\n", 3));
      if (Output.CurrentRow < 23) ++Output.CurrentRow;
      Output.CurrentColumn = 1;
      if (++line_count > kPageLines) {
        PressEnterOrExit();
        if (InputText == "E" || InputText == "e") break;
        line_count = 1;
        ClearScreen(0);
      }
    }
  }
  if (in.bad()) RaiseError(err::kDeviceIoError, 0, name);
  Screen().SetTextAttribute(0x0f);
}
