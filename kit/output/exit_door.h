#pragma once
// The normal way out of the door: the farewell (mode "Y", any case), the
// drop file written back for the BBS, the caller's line closed, exit
// status 0. Never returns.
#include <string_view>

[[noreturn]] void ExitDoor(std::string_view mode);

// The blanks that put `plain` in the middle of an 80-column line when the
// caller has no ANSI: half of (80 - its length cut to 78), a half going to
// the even neighbour.
int FarewellIndent(std::string_view plain);
