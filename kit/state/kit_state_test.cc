/*
 * Gives each shared value a non-default content before the reset, so that one left out of
 * ResetKitState would show up.
 */
#include "kit/state/kit_state.h"

#include <gtest/gtest.h>

TEST(KitState, ResetRestoresStartValues) {
  Output.CurrentRow = 12;
  Output.CurrentColumn = 40;
  InputText = "X";
  DoorName = "Zarkane";
  DoorVersion = "5.0";
  ResetKitState();
  EXPECT_EQ(Output.CurrentRow, 1);
  EXPECT_EQ(Output.CurrentColumn, 1);
  EXPECT_TRUE(InputText.empty());
  EXPECT_TRUE(DoorName.empty());
  EXPECT_TRUE(DoorVersion.empty());
}
