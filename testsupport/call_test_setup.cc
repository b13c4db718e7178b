/*
 * Builds a simulated call by filling the process-wide records directly, with no drop file read,
 * and takes it down again through ResetCall. The recording is owned here and the installed port
 * only borrows it, so a test can still read what was sent after the port is gone. SetUpTestCall
 * must run first, since the elapsed seconds count from the clock reading it takes.
 */
#include "testsupport/call_test_setup.h"

#include <filesystem>
#include <memory>

#include "dropfiles/caller_record.h"
#include "kit/input/input_wait.h"
#include "kit/input/port_refresh.h"
#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"
#include "kit/output/program_exit.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"
#include "testsupport/call_reset.h"
#include "testsupport/simulated_clock.h"

namespace {

int64_t started_ms = 0;

// The call's exit removes the installed port; the recording itself stays
// with the test, behind this stand-in.
class BorrowedPort : public SerialPort {
 public:
  explicit BorrowedPort(RecordingPort& port) : port_(port) {}
  void Close() override { port_.Close(); }
  void EmptyReceiveBuffer() override { port_.EmptyReceiveBuffer(); }
  int CharsWaiting() override { return port_.CharsWaiting(); }
  int ReadChar() override { return port_.ReadChar(); }
  bool CarrierLost() override { return port_.CarrierLost(); }
  void SendString(std::string_view bytes) override { port_.SendString(bytes); }
  void SendChar(char c) override { port_.SendChar(c); }

 private:
  RecordingPort& port_;
};

std::unique_ptr<RecordingPort> recording;

}  // namespace

RecordingPort* SetUpTestCall(const TestCallOptions& options) {
  ResetCall();
  // Must follow ResetCall, which turns throwing off again; in the other order the program's end
  // would exit the test process.
  SetEndProgramThrows(true);
  // The recording port stays installed across the idle-spell refresh.
  SetPortRefreshForTest([] { if (Port()) Port()->Close(); }, [] { return kFossilSignature; });
  SetFakeClock(options.start);
  // Read once the fake clock is set, so the count starts at options.start and not at the system's
  // time.
  started_ms = MonotonicMilliseconds();
  Status.DoorStartMinute = static_cast<int16_t>(options.start.hour * 60 + options.start.minute);

  DoorName = "Quorvex's Zarkane ";
  DoorVersion = "6.0.0";
  Call.CommandLine = options.local_mode ? "LOCAL" : "DOOR.CFG";
  Call.SystemName = "Test BBS";
  Caller.UserName = "Jo Caller";
  Caller.NodeNumber = 1;
  Caller.LocalDisplay = -1;
  Caller.AnsiGraphics = options.ansi ? -1 : 0;
  Caller.ColourAllowed = options.ansi ? -1 : 0;
  Caller.TimeLeftMinutes = static_cast<int16_t>(options.time_left);
  Caller.TimeLeft = static_cast<int16_t>(options.time_left);
  Caller.DropFileType = 5;  // the exit writes nothing back
  if (options.local_mode) {
    Caller.LocalMode = 1;
    Caller.ConnectSpeed = "LOCAL";
    InstallPort(nullptr);
    return nullptr;
  }
  Caller.ConnectSpeed = "38400";
  // Destroys the recording of the previous caller's call, so a pointer kept from that set-up is
  // dead from here on.
  recording = std::make_unique<RecordingPort>();
  InstallPort(std::make_unique<BorrowedPort>(*recording));
  return recording.get();
}

void TearDownTestCall() { ResetCall(); }

// Whole seconds, rounded down: 1999 ms after the start gives 1.
int64_t TestCallSeconds() { return (MonotonicMilliseconds() - started_ms) / 1000; }

std::string LocalRow(int row) {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(Screen().GetCell(row, c).ch);
  return text;
}

ScratchDoorDirectory::ScratchDoorDirectory() : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir_.path());
}

// The body runs before dir_ is destroyed, so the process has left the scratch directory by then.
ScratchDoorDirectory::~ScratchDoorDirectory() { std::filesystem::current_path(previous_); }

void ScratchDoorDirectory::Write(const std::string& name, const std::string& bytes) const {
  WriteWholeFile(dir_.File(name), bytes);
}
