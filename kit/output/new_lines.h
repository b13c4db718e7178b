#pragma once
// Line ends on both screens, keeping the two cursors in step.

void NewLines(int count);
