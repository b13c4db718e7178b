#pragma once
// The framed display of the current record, titled "UFO DATA", used by the
// reading, the add dialogue and the global search.

// Clears the screen and shows CurrentRecord; the cursor stays after the last
// line of the box's contents.
void ShowRecord();
