#pragma once
// Text from outside (file names, archive members, configuration values) as
// it may be put on a terminal or into a one-line log: a remote system must
// not be able to move the cursor, set a window title or clear the screen.
#include <string>
#include <string_view>

// Control bytes (below 0x20, DEL, the C1 controls U+0080..U+009F) and bytes
// that are not part of valid UTF-8 come out as \xHH; a backslash that could
// be mistaken for such an escape is written \\. Every other byte is kept.
std::string ShownText(std::string_view text);
// The same appended to `out`.
void AppendShownText(std::string& out, std::string_view text);
