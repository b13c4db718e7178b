/*
 * Checks the error texts, the errno mapping and what a raised DoorError carries. Expected values
 * are written as plain numbers rather than err:: constants, so a changed constant shows up as a
 * failure. The last test builds a small directory tree, because the choice between 53 and 76
 * depends on what is really on disk.
 */
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/error.h"

TEST(ErrorTable, EveryNumberHasItsText) {
  // The last four rows have no text of their own: 0 lies below the table, 8 in a gap, 77 above the
  // end, and -1 is negative.
  struct Case { int number; const char* text; } cases[] = {
      {1, "NEXT without FOR"},       {2, "Syntax Error"},           {3, "RETURN without GOSUB"},
      {4, "Out of DATA"},            {5, "Illegal Function Call"},  {6, "Overflow"},
      {7, "Out of Memory"},          {9, "Subscript out of range"}, {10, "Duplicate Definition"},
      {11, "Division by Zero"},      {13, "Type Mismatch"},         {14, "Out of String Space"},
      {24, "Device Timeout"},        {26, "FOR without NEXT"},      {29, "WHILE without WEND"},
      {30, "WEND without WHILE"},    {50, "FIELD overflow"},        {52, "Bad File Number"},
      {53, "File not found"},        {54, "Bad File Mode"},         {55, "File already OPEN"},
      {57, "Device I/O Error"},      {58, "File Already Exists"},   {61, "Disk Full"},
      {62, "Input Past End"},        {63, "Bad record number"},     {64, "Bad file name"},
      {68, "Device unavailable"},    {70, "Permission denied"},     {75, "Path/File access error"},
      {76, "Path not found"},        {0, "Undefined error"},        {8, "Undefined error"},
      {77, "Undefined error"},       {-1, "Undefined error"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ErrorText(c.number), c.text) << c.number;
}

TEST(ErrorTable, ErrnoMapping) {
  struct Os { int os_errno; int number; } os[] = {
      {ENOENT, 53}, {ENOSPC, 61}, {EACCES, 70}, {ENOTDIR, 76}, {EROFS, 70}};
  for (const auto& o : os) EXPECT_EQ(ErrorFromErrno(o.os_errno), o.number) << o.os_errno;
}

TEST(ErrorTable, RaiseCarriesNumberAndLine) {
  try {
    // The name has no slash, so no directory is looked at and ENOENT stays 53.
    RaiseErrno(ENOENT, 30, "DOOR.SYS");
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), 53);
    EXPECT_EQ(e.line(), 30);
  }
}

// A missing file is 53 when its directory exists, 76 when the directory is
// missing (or is not a directory), as DOS reports the two.
TEST(ErrorTable, MissingDirectoryIsPathNotFound) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kit_errno_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Used below as if it were a directory: stat() finds it, but it is not one, hence 76.
  std::ofstream(dir / "plain.txt") << "x";
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {(dir / "NOFILE.DAT").string(), 53},
      {(dir / "nodir" / "NOFILE.DAT").string(), 76},
      {(dir / "nodir" / "deeper" / "NOFILE.DAT").string(), 76},
      {(dir / "plain.txt" / "NOFILE.DAT").string(), 76},
      {"NOFILE.DAT", 53},
      {"/NOFILE.DAT", 53},
  };
  for (const auto& c : cases) {
    try {
      // Nothing is opened. ENOENT is handed in for each path, so only the directory check can make
      // the numbers differ.
      RaiseErrno(ENOENT, 0, c.path);
      FAIL();
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number(), c.number) << c.path;
    }
  }
  std::filesystem::remove_all(dir);
}
