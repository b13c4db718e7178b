#pragma once
// Test support for the drop-file tests: a scratch directory, fixtures
// written from line lists, and the state every test starts from. Nothing of
// the kit: the drop files stand below it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dropfiles/caller_record.h"
#include "dropfiles/read_drop_file.h"
#include "dropfiles/write_drop_file.h"
#include "platform/clock.h"
#include "platform/error.h"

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

// 15 March 1995, 21:04:33.
inline DateTime TestNow() { return DateTime{1995, 3, 15, 21, 4, 33}; }

// The path of the last read that succeeded: start-up keeps it for the
// write-back, and so do the tests.
inline std::string& LastDropPath() {
  static std::string path;
  return path;
}

// Reads as start-up does, keeping the path for WriteBack.
inline DropReadOutcome ReadDrop(const std::string& path) {
  DropReadOutcome outcome = ReadDropFile(path);
  if (outcome) LastDropPath() = outcome.drop_file_path;
  return outcome;
}

inline bool WriteBack() { return WriteDropFile(LastDropPath()); }

// A read that failed, as the error the trap would get (number 0 when read).
inline DoorError ReadError(const std::string& path) {
  DropReadOutcome outcome = ReadDrop(path);
  return DoorError(outcome.error_number, outcome.location, outcome.file);
}

// A fresh caller record, a fake clock and a scratch directory.
class DropFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCallerRecord();
    LastDropPath().clear();
    SetFakeClock(TestNow());
    unsetenv("PCBDAT");
    char tmpl[] = "/tmp/zark-drop-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    ClearFakeClock();
    ResetCallerRecord();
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
