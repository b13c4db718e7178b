#pragma once
// The main menu: the sysop's menu screen, the status line of row 22 and one
// letter from the caller.
#include <string>

// Runs menu cycles until the caller quits (never returns: Q ends the program).
[[noreturn]] void MainMenu();

// One cycle: shows the menu, reads a letter and runs what it chooses.
void MainMenuCycle();

// The row-22 line: node, date and time, in markup.
std::string MenuStatusText();

// A letter of the menu and its feature, which returns to the menu.
struct MenuLetter {
  char letter;
  void (*feature)();
  const char* place;  // where the call is meanwhile, for the sysop's monitor
};

// Q: the farewell and back to the BBS.
[[noreturn]] void QuitToBbs();
