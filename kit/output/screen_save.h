#pragma once
// Saving the local screen and redrawing it on both screens.
#include <array>
#include <cstdint>

// One word per cell of the 80x25 screen in row order: character in the low
// byte, attribute in the high byte.
using ScreenBuffer = std::array<uint16_t, 2000>;

// Copies the local screen into `buffer`; page and fast are kept for the
// callers' sake and change nothing here.
void SaveScreen(ScreenBuffer& buffer, int page = 0, int fast = 1);

// Redraws rows 1-23 of `buffer` on both screens.
void RestoreScreen(const ScreenBuffer& buffer);
