#pragma once
// The framed display of the current record, titled "UFO DATA", used by the
// reading, the add dialogue and the global search.

// Clears the screen and shows CurrentRecord. An ANSI caller sees it framed
// and the cursor stays after the last line of the box's contents; a plain
// caller gets the same rows without the box, one line each, the last one
// ended.
void ShowRecord();
