#pragma once
// The readers' notice on the sysop's screen (the caller's line is not open
// yet): the local screen cleared, a beep, `text` in light red at row 19,
// column 20, then a 4-second wait.
#include <string_view>

void ShowDropFileNotice(std::string_view text);
