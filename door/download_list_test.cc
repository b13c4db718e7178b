/*
 * Checks ReadDownloadList on files written to a scratch directory: pairing and order, an odd
 * number of lines, and an empty file. The lines are written with CR LF and expected without it, so
 * the removal of line ends is covered too.
 */
#include "door/download_list.h"

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

TEST(DownloadList, PairsOfLinesInFileOrder) {
  ScratchDir dir;
  WriteWholeFile(dir.File("DOWNLOAD.CTL"),
                 "Report form (^TXT^)\r\nfiles/report.txt\r\nPictures\r\n/srv/ufo/PICS.ZIP\r\n");
  // Written in upper case but opened in lower case: on a case-sensitive file system this needs a
  // lookup that ignores case.
  const std::vector<DownloadEntry> entries = ReadDownloadList(dir.File("download.ctl"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].description, "Report form (^TXT^)");
  EXPECT_EQ(entries[0].path, "files/report.txt");
  EXPECT_TRUE(entries[0].has_path);
  EXPECT_EQ(entries[1].path, "/srv/ufo/PICS.ZIP");
}

TEST(DownloadList, ALastDescriptionWithoutItsPathIsListedButHasNoPath) {
  ScratchDir dir;
  WriteWholeFile(dir.File("DOWNLOAD.CTL"), "One\r\n/a\r\nTwo\r\n");
  const std::vector<DownloadEntry> entries = ReadDownloadList(dir.File("DOWNLOAD.CTL"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].description, "Two");
  EXPECT_FALSE(entries[1].has_path);
}

TEST(DownloadList, AnEmptyFileOffersNothing) {
  ScratchDir dir;
  WriteWholeFile(dir.File("DOWNLOAD.CTL"), "");
  EXPECT_TRUE(ReadDownloadList(dir.File("DOWNLOAD.CTL")).empty());
}
