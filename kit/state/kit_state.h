#pragma once
// The kit's process-wide state records. Tests reset them with ResetKitState.
#include <cstdint>
#include <string>

struct OutputState {
  int16_t CurrentRow = 1;     // 1-23, the same on both screens
  int16_t CurrentColumn = 1;  // 1-80
};

extern OutputState Output;

// The answer of the last GetInput; "-1" after a prompt's time-out.
extern std::string InputText;

// Set by the door program before the kit starts.
extern std::string DoorName;
extern std::string DoorVersion;

void ResetKitState();
