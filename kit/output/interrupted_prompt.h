#pragma once
// What the shell and the chat put back when they return into the prompt
// they interrupted: both screens, the position and the answer so far.
#include <cstdint>
#include <string>

#include "kit/output/screen_save.h"

struct InterruptedPrompt {
  ScreenBuffer screen{};
  int16_t row = 1;
  int16_t column = 1;
  std::string answer;
};

InterruptedPrompt SavePrompt();
// Redraws both screens, moves both cursors back and restores InputText.
void ResumePrompt(const InterruptedPrompt& prompt);
