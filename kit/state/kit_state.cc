/*
 * Defines the kit's shared state; resetting assigns a fresh OutputState, so its start values stand
 * only in the struct.
 */
#include "kit/state/kit_state.h"

OutputState Output;
std::string InputText;
std::string DoorName;
std::string DoorVersion;

void ResetKitState() {
  Output = OutputState{};
  InputText.clear();
  DoorName.clear();
  DoorVersion.clear();
}
