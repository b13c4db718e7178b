#include "kit/state/kit_state.h"

#include <gtest/gtest.h>

TEST(KitState, ResetRestoresStartValues) {
  Output.CurrentRow = 12;
  InputText = "X";
  ResetKitState();
  EXPECT_EQ(Output.CurrentRow, 1);
  EXPECT_EQ(Output.CurrentColumn, 1);
  EXPECT_TRUE(InputText.empty());
}
