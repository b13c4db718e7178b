#pragma once
// Shorthands over the door's screen helpers: put a text into LineText and
// print it with PrintLine in a colour.
#include <string_view>

// The line, ended.
void PrintText(int colour, std::string_view text);
// A prompt: the cursor stays after the text for the answer.
void PromptText(int colour, std::string_view text);
