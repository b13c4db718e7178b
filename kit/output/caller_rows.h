#pragma once
// The caller's scrolling rows. The door's screens count on a 24-row
// terminal: output keeps to rows 1-23 and a line end past row 23 is followed
// by one more, which keeps the caller's screen in step only when the bottom
// row is row 24. A taller terminal (25 rows is the rule today) would not
// scroll there, so an ANSI caller's scrolling region is held to rows 1-24 for
// the call and given back on every way out; rows below stay blank. A plain
// caller is never positioned and needs nothing.

// After the ANSI probe: holds an ANSI caller's scrolling to rows 1-24.
void HoldCallersRows();

// Gives the whole screen back (the cursor stays where it is); nothing when
// the rows are not held. Safe to call more than once.
void GiveBackCallersRows();

// The bytes of the two, for tests.
inline constexpr char kHoldRows[] = "\x1b[1;24r";
// Setting the region homes the cursor: it is saved and restored around it.
inline constexpr char kGiveBackRows[] = "\x1b" "7" "\x1b[r" "\x1b" "8";
