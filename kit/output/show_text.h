#pragma once
// Positioned, coloured output on both screens, with colour markup.
#include <string_view>

// ShowText(text, fg, bg, blink, beep, row, column, lineEnd, centre, caseMode, markup)
void ShowText(std::string_view text, int fg, int bg, int blink, int beep, int row, int column,
              int lineEnd, int centre, int caseMode, int markup);
