/*
 * Checks the folder names, and who gets which folder when two objects overlap in one process. Each
 * test works in its own ScratchDir. Inner scopes set the moment at which a destructor gives up a
 * lock or removes a folder.
 */
#include "door/listing_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/scratch_dir.h"

TEST(ListingFolder, EachNodeItsOwnFolder) {
  ScratchDir dir;
  ListingFolder one(1, dir.path());
  ListingFolder two(2, dir.path());
  EXPECT_EQ(one.path(), dir.path() + "/LISTING/NODE1");
  EXPECT_EQ(two.path(), dir.path() + "/LISTING/NODE2");
  EXPECT_TRUE(std::filesystem::is_directory(one.path()));
  EXPECT_EQ(one.ArchivePath(), one.path() + "/DATA.ZIP");
  EXPECT_EQ(one.ListingPath(), one.path() + "/UFO.$$$");
}

TEST(ListingFolder, ASecondCallOnTheSameNodeGetsAFolderOfItsOwn) {
  ScratchDir dir;
  std::string second_path;
  {
    ListingFolder first(1, dir.path());
    {
      ListingFolder second(1, dir.path());
      second_path = second.path();
      EXPECT_NE(second_path, first.path());
      // The leftover archive makes the folder non-empty, so the check after the scope shows that
      // the removal is recursive.
      WriteWholeFile(second.ArchivePath(), "zip");
    }
    // The process's folder goes with whatever was left in it.
    EXPECT_FALSE(std::filesystem::exists(second_path));
    EXPECT_TRUE(std::filesystem::exists(first.path()));
  }
  // The node's folder is free again, and what it holds stays.
  WriteWholeFile(dir.path() + "/LISTING/NODE1/DATA.ZIP", "kept");
  ListingFolder again(1, dir.path());
  EXPECT_EQ(again.path(), dir.path() + "/LISTING/NODE1");
  EXPECT_EQ(ReadWholeFile(again.ArchivePath()), "kept");
}
