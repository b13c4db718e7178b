// The manual pages under man/ render with man -l, without a warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "support/piped_run.h"

namespace fs = std::filesystem;

namespace {

// Renders each page at 80 columns through man and checks its title, its main headings and its NAME
// line, with any warning on the error output counting as a failure.
TEST(ManPagesTest, EveryPageRendersWithoutWarnings) {
  if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man is not installed";
  int pages = 0;
  for (const auto& e : fs::directory_iterator(std::string(ZARK_SOURCE_DIR) + "/man")) {
    const std::string name = e.path().stem().string(), section = e.path().extension().string();
    // The extension includes its dot, so a page such as x.6 gives ".6": two characters, the second
    // a digit from 1 to 9.
    if (section.size() != 2 || section[1] < '1' || section[1] > '9') continue;
    ++pages;
    SCOPED_TRACE(e.path().string());
    const PipedResult r =
        RunPiped({"/usr/bin/env", "MANWIDTH=80", "man", "--warnings", "-l", e.path().string()}, "/", "");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Searching backwards from position 0 tests a prefix: x.6 must begin with "X(6)".
    EXPECT_EQ(r.out.rfind(upper + "(" + section.substr(1) + ")", 0), 0u) << r.out.substr(0, 200);
    for (const char* heading : {"\nNAME\n", "\nSYNOPSIS\n", "\nDESCRIPTION\n"})
      EXPECT_NE(r.out.find(heading), std::string::npos) << heading;
    EXPECT_NE(r.out.find("\n       " + name + " - "), std::string::npos) << "the NAME line";
  }
  // Without this, a directory with no pages would pass.
  EXPECT_GE(pages, 1);
}

}  // namespace
