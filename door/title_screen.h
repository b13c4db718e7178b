#pragma once
// The title screen: a star field, the door's title and the product word in
// block letters, printed line by line so both screens scroll.
#include <string>
#include <vector>

// The lines of the title screen with their colours, as PrintLine prints them.
struct TitleLine {
  int colour;
  std::string text;
};
std::vector<TitleLine> TitleScreenLines();

void ShowTitleScreen();
