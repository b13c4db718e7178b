#pragma once
// The colour markup of screen texts: seven span markers, each with a bright
// colour and (after "*") a dark one, "%" for blink.
#include <string>
#include <string_view>

// The bright colour of a marker character, or -1 for any other character.
int MarkerColour(char c);

struct MarkedText {
  std::string coloured;  // colour sequences and text, ready for an ANSI terminal
  std::string plain;     // the same text without markers, modifiers or sequences
};

// Renders `text` in the base colours (fg, bg, blink); with `markup` the
// marked spans are rewritten span by span into their own colours.
MarkedText RenderMarkup(std::string_view text, int fg, int bg, bool blink, bool markup);
