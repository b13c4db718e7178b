#pragma once
// The two prompts to press ENTER (no time-out).

void PressEnter();
void PressEnterOrExit();
