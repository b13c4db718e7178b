#pragma once
// A call for unit tests: every state record reset, the fake clock at a
// chosen time, a recording port as the caller's line, and the program's end
// turned into a ProgramEnded exception.
#include <string>

#include "testsupport/simulated_clock.h"
#include "testsupport/recording_port.h"
#include "testsupport/scratch_dir.h"

struct TestCallOptions {
  DateTime start{2026, 12, 22, 10, 0, 0, 0, 2};
  bool local_mode = false;
  bool ansi = true;
  int time_left = 60;
};

// Returns the caller's line (none for a local call); it outlives the
// call's exit, until the next SetUpTestCall.
RecordingPort* SetUpTestCall(const TestCallOptions& options = {});
void TearDownTestCall();

// The characters of one row of the local screen (trailing blanks kept).
std::string LocalRow(int row);

// Seconds the fake clock has moved since SetUpTestCall.
int64_t TestCallSeconds();

// The door's directory for a test: a fresh scratch directory made current
// for the test's life.
class ScratchDoorDirectory {
 public:
  ScratchDoorDirectory();
  ~ScratchDoorDirectory();
  ScratchDoorDirectory(const ScratchDoorDirectory&) = delete;
  ScratchDoorDirectory& operator=(const ScratchDoorDirectory&) = delete;
  const std::string& Path() const { return dir_.path(); }
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  ScratchDir dir_;
  std::string previous_;
};
