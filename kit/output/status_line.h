#pragma once
// The status line on rows 24-25 of the local screen, the help line that the
// HOME key swaps in, and the caller's time accounting they keep.
#include <cstdint>

struct StatusState {
  int16_t DoorStartMinute = 0;  // time of day (h * 60 + m) at which the door started
  int16_t MinutesInDoor = 0;    // from the last recomputation
  bool HelpShown = false;       // the help line is on rows 24-25
};

extern StatusState Status;

void ResetStatusState();

// Recomputes MinutesInDoor, Caller.MinutesUsed and Caller.TimeLeft from the
// clock, passing midnight when the clock is before the door's start.
void UpdateTimeAccounting();

// Recomputes the time accounting and, with LocalDisplay, draws the status line.
void DrawStatusLine();

// Toggles between the help line and the status line.
void DrawHelpLine();
