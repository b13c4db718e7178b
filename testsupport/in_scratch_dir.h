#pragma once
// A test that runs in a fresh scratch directory as its working directory, as
// the exchanger runs in the door's; the old one is given back afterwards.
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

class InScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }
  ScratchDir dir_;
  char old_cwd_[4096];
};
