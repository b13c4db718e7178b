#pragma once
// Banner letters on the local screen.
#include <string_view>

// Large 8x8 letters on the local screen only, drawn with the first character
// of `fill` (a full block when empty), top-left cell at (row, column).
void BigText(std::string_view text, std::string_view fill, int row, int column, int attribute);
