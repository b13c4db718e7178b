#include "kit/output/report_error.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "dropfiles/caller_record.h"
#include "kit/output/caller_rows.h"
#include "kit/output/kit_clock.h"
#include "kit/output/program_exit.h"
#include "kit/screen/big_text.h"
#include "kit/screen/local_screen.h"
#include "platform/clock.h"
#include "platform/run_log.h"
#include "platform/dos_name.h"

namespace {

// Numbers as the door's number printing writes them: a blank for the sign
// of a positive number, and one blank after.
std::string PrintedNumber(int n) {
  return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -static_cast<long>(n) : n) + " ";
}

bool IsReaderLocation(int lineNumber) {
  return lineNumber >= 10 && lineNumber <= 70 && lineNumber % 10 == 0;
}

void ShowBanner(const char* text, const std::string& file) {
  LocalScreen& screen = Screen();
  screen.ClearAll(0x07);
  screen.Write("\a");
  BigText("ERROR!", "#", 8, 20, 207);
  screen.SetCursor(20, 20);
  screen.SetTextAttribute(0x8C);  // blinking light red
  screen.Write(text);
  screen.SetTextAttribute(0x0F);
  screen.Write("  Aborting.......");
  if (!file.empty()) {
    // The sysop learns which file, not only which error.
    screen.SetCursor(21, 20);
    screen.SetTextAttribute(0x07);
    screen.Write(file.size() > 60 ? "..." + file.substr(file.size() - 57) : file);
  }
  WaitSeconds(2);
}

// Appends the line; a log that cannot be written does not keep the program
// from ending. The note goes to the sysop's screen only: stderr may be the
// caller's line.
void AppendLog(const std::string& line) {
  const std::string path = ResolveDosName("HXWERK.ERR");
  std::FILE* log = std::fopen(path.c_str(), "ab");
  bool ok = log != nullptr;
  if (log) {
    ok = std::fwrite(line.data(), 1, line.size(), log) == line.size();
    ok = std::fclose(log) == 0 && ok;
  }
  if (!ok) {
    Screen().SetCursor(22, 20);
    Screen().SetTextAttribute(0x0F);
    Screen().Write("(HXWERK.ERR could not be written)");
  }
}

}  // namespace

void LogDoorFailure(int errorNumber, const std::string& file) {
  AppendRunLog({kDoorProgram, std::to_string(RunLogNode()), errorNumber, ErrorText(errorNumber), file});
}

int RunLogNode() {
  if (Caller.NodeNumber > 0) return Caller.NodeNumber;
  const char* node = std::getenv("PCBNODE");
  if (!node) return 0;
  long value = std::strtol(node, nullptr, 10);
  return value > 0 && value <= 32767 ? static_cast<int>(value) : 0;
}

std::string ErrorLogLine(int lineNumber, int errorNumber, const DateTime& when) {
  return "Hexwerk: ERROR # " + PrintedNumber(errorNumber) + " in Line" +
         PrintedNumber(lineNumber) + " ON " + TwoDigits(when.month) + "-" + TwoDigits(when.day) +
         "-" + std::to_string(when.year) + " AT " + TwoDigits(when.hour) + ":" +
         TwoDigits(when.minute) + ":" + TwoDigits(when.second);
}

void ReportError(int lineNumber, int errorNumber, const std::string& file) {
  if (IsReaderLocation(lineNumber)) {
    Caller.LocalMode = 1;
    Caller.LocalDisplay = -1;
  }
  // The run log first: it must hold the line even when the banner's wait
  // is cut short by the BBS ending the door.
  LogDoorFailure(errorNumber, file);
  // The caller's terminal gets its whole screen back before the line goes.
  GiveBackCallersRows();
  ShowBanner(ErrorText(errorNumber), file);
  AppendLog(ErrorLogLine(lineNumber, errorNumber, Now()) + "\r\n");
  Screen().Present();
  EndProgram(kErrorExitStatus);
}

void ReportDoorError(const DoorError& error) { ReportError(error.line(), error.number(), error.file()); }

int RunTrapped(const std::function<void()>& body) {
  try {
    body();
  } catch (const DoorError& e) {
    ReportDoorError(e);
  } catch (const std::bad_alloc&) {
    ReportError(0, err::kOutOfMemory);
  } catch (const std::length_error&) {
    ReportError(0, 14);  // Out of String Space
  } catch (const std::out_of_range&) {
    ReportError(0, err::kSubscriptOutOfRange);
  } catch (const std::overflow_error&) {
    ReportError(0, err::kOverflow);
  } catch (const std::exception&) {
    ReportError(0, err::kIllegalFunctionCall);
  }
  return 0;
}
