/*
 * Hands text and line ending to PrintLine through the shared LineText and StayOnLine.
 */
#include "door/print_text.h"

#include "door/screen_helpers.h"

void PrintText(int colour, std::string_view text) {
  LineText = std::string(text);
  PrintLine(colour);
}

void PromptText(int colour, std::string_view text) {
  // Must be set before PrintText, which prints at once.
  StayOnLine = true;
  PrintText(colour, text);
}
