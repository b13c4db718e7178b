/*
 * Captures an input prompt's state and puts it back, so other output can use the screens in
 * between.
 */
#include "kit/output/interrupted_prompt.h"

#include "kit/output/show_text.h"
#include "kit/state/kit_state.h"

InterruptedPrompt SavePrompt() {
  InterruptedPrompt prompt;
  SaveScreen(prompt.screen);
  prompt.row = Output.CurrentRow;
  prompt.column = Output.CurrentColumn;
  prompt.answer = InputText;
  return prompt;
}

void ResumePrompt(const InterruptedPrompt& prompt) {
  RestoreScreen(prompt.screen);
  Output.CurrentRow = prompt.row;
  Output.CurrentColumn = prompt.column;
  // The empty text draws nothing and only positions the cursor.
  ShowText("", 15, 0, 0, 0, prompt.row, prompt.column, 0, 0, 0, 0);
  InputText = prompt.answer;
}
