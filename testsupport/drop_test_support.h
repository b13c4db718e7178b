#pragma once
// Test support for the drop-file tests: a scratch directory, fixtures
// written from line lists, and the state every test starts from.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dropfiles/caller_record.h"
#include "kit/output/program_exit.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "testsupport/simulated_clock.h"
#include "platform/error.h"
#include "testsupport/call_reset.h"

namespace droptest {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void Spill(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string Joined(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

// The characters of one local-screen row, trailing blanks removed.
inline std::string ScreenRow(int row) {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(Screen().GetCell(row, c).ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// 15 March 1995, 21:04:33.
inline DateTime TestNow() { return DateTime{1995, 3, 15, 21, 4, 33}; }

// Fresh caller and call state, a fake clock, a scratch directory and a
// program end that throws.
class DropFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCall();
    SetFakeClock(TestNow());
    SetEndProgramThrows(true);
    unsetenv("PCBDAT");
    char tmpl[] = "/tmp/zark-drop-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    ResetCall();
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteLines(const std::string& name, const std::vector<std::string>& lines,
                  const char* end = "\r\n") {
    Spill(Path(name), Joined(lines, end));
  }

  std::string dir_;
};

// Runs `f` and gives the DoorError it raised (number 0 when none).
template <typename F>
DoorError ErrorOf(F f) {
  try {
    f();
  } catch (const DoorError& e) {
    return e;
  }
  return DoorError(0, 0);
}

}  // namespace droptest
