#pragma once
// The probe for an ANSI terminal on the caller's side.

// Asks the caller's terminal for its cursor position; a reply sets AnsiGraphics.
void DetectAnsi();
