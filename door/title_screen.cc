/*
 * Builds the title screen as a list of coloured lines, then prints them one by one through
 * LineText and PrintLine. The star field, the ruled title and the block letters follow each other
 * in one list. Both drawing functions place text in a row of cells, one per screen column, and
 * share one Sky, so adding, dropping or reordering a draw changes everything drawn after it.
 */
#include "door/title_screen.h"

#include <array>
#include <cstdint>

#include "door/screen_helpers.h"

namespace {

constexpr int kStarLines = 41;
// The seventh letter starts at row 12 and ends at row 17, which leaves two rows for stars alone.
constexpr int kLetterLines = 20;
constexpr int kLetterHeight = 6;
// Each string in kWord needs at least this many characters, since BlockLetters reads them without
// looking for the end.
constexpr int kLetterWidth = 8;

// The block letters, drawn with stand-ins for the code page 437 glyphs:
// # full block, r/q top corners, L/J bottom corners, I bar, = double line.
constexpr std::array<std::array<const char*, kLetterHeight>, 7> kWord = {{
    {"######q ", "L===##I ", "  ##r=J ", "##r=J   ", "######q ", "L=====J "},  // Z
    {" ####q  ", "##r=##q ", "######I ", "##r=##I ", "##I ##I ", "L=J L=J "},  // A
    {"#####q  ", "##r=##q ", "#####rJ ", "##r=##q ", "##I ##I ", "L=J L=J "},  // R
    {"##q ##q ", "##I##rJ ", "####rJ  ", "##r##q  ", "##I ##q ", "L=J L=J "},  // K
    {" ####q  ", "##r=##q ", "######I ", "##r=##I ", "##I ##I ", "L=J L=J "},  // A
    {"##q  ##q", "###q ##I", "##r#q##I", "##IL###I", "##I L##I", "L=J  L=J"},  // N
    {"######q ", "##r===J ", "#####q  ", "##r==J  ", "######q ", "L=====J "},  // E
}};

char Glyph(char standIn) {
  switch (standIn) {
    case '#': return '\xdb';
    case 'q': return '\xbb';
    case 'I': return '\xba';
    case 'r': return '\xc9';
    case 'L': return '\xc8';
    case '=': return '\xcd';
    case 'J': return '\xbc';
    default: return standIn;
  }
}

// A small fixed generator, so the sky is the same on every call.
struct Sky {
  uint32_t state = 0x5a17u;
  int Next(int n) {
    state = state * 1103515245u + 12345u;
    // Takes the upper 16 bits because the low bits of such a generator repeat after short periods.
    // The result is 0 to n - 1, so n must be positive.
    return static_cast<int>((state >> 16) % static_cast<uint32_t>(n));
  }
};

// One screen line as cells; a cell may hold a star in markup ("{.{").
using Cells = std::array<std::string, 80>;

// The width counts cells, not characters: a star in markup adds three characters for one column.
std::string Joined(const Cells& cells, size_t width) {
  std::string text;
  for (size_t i = 0; i < width; ++i) text += cells[i];
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Cells BlankCells() {
  Cells cells;
  // An empty cell would take up no column and pull the rest of the line to the left.
  cells.fill(" ");
  return cells;
}

std::vector<TitleLine> StarField(Sky& sky) {
  constexpr const char* kColouredStars[] = {"@.@", "~.~", "|.|", "{.{", "`.`"};
  std::vector<TitleLine> lines;
  for (int i = 0; i < kStarLines; ++i) {
    if (sky.Next(3) == 0) {
      lines.push_back({12, ""});
      continue;
    }
    Cells cells = BlankCells();
    int dots = 1 + sky.Next(4);
    for (int d = 0; d < dots; ++d) cells[static_cast<size_t>(sky.Next(78))] = ".";
    // Stays within the 1 to 15 that PrintLine accepts. Dots may fall on the same cell, so a line
    // can show fewer than were drawn.
    lines.push_back({1 + sky.Next(15), Joined(cells, 79)});
  }
  // Five of the dots shine in another colour.
  for (int k = 0; k < 5; ++k) {
    TitleLine& line = lines[static_cast<size_t>(3 + k * 8)];
    Cells cells = BlankCells();
    cells[static_cast<size_t>(5 + sky.Next(70))] = kColouredStars[k];
    if (line.text.empty()) line.colour = 1 + sky.Next(15);
    line.text = Joined(cells, 79);
  }
  return lines;
}

std::vector<TitleLine> BlockLetters(Sky& sky) {
  constexpr const char* kStars[] = {".", "`.`", "{.{", "}.}", "^.^"};
  std::vector<TitleLine> lines;
  for (int row = 0; row < kLetterLines; ++row) {
    Cells cells = BlankCells();
    std::array<bool, 80> used{};
    for (size_t letter = 0; letter < kWord.size(); ++letter) {
      int top = static_cast<int>(letter) * 2;  // each letter two lines lower
      int left = static_cast<int>(letter) * 9 + 10;
      if (row < top || row >= top + kLetterHeight) continue;
      const char* drawing = kWord[letter][static_cast<size_t>(row - top)];
      for (int c = 0; c < kLetterWidth; ++c) {
        size_t at = static_cast<size_t>(left + c);
        // Blanks inside a letter's box count as used too, so no star lands within a letter.
        used[at] = true;
        if (drawing[c] != ' ') cells[at] = std::string(1, Glyph(drawing[c]));
      }
    }
    if (row == 12) {
      // "Online UFO Database" to the left of the letters (markup hides the ~).
      std::string label = "~Online UFO Database~";
      for (size_t i = 0; i < 8 + 19; ++i) used[i] = true;
      for (size_t i = 0; i < 8; ++i) cells[i] = " ";
      cells[8] = label;
      // The label sits whole in cell 8 and shows 19 columns, so the 18 cells after it are emptied
      // to keep the letters in place. Row 12 has letters only from column 46 on.
      for (size_t i = 9; i < 8 + 19; ++i) cells[i] = "";
    }
    int stars = sky.Next(3);
    for (int s = 0; s < stars; ++s) {
      size_t at = static_cast<size_t>(sky.Next(78));
      // A star needs a free cell on both sides, and one that finds none is dropped, not moved. The
      // draw ends at 77, so at + 1 stays inside the array.
      if (used[at] || (at > 0 && used[at - 1]) || used[at + 1]) continue;
      cells[at] = kStars[sky.Next(5)];
      used[at] = true;
    }
    lines.push_back({11, Joined(cells, 79)});
  }
  return lines;
}

}  // namespace

std::vector<TitleLine> TitleScreenLines() {
  Sky sky;
  std::vector<TitleLine> lines = StarField(sky);
  const std::string rule(77, '=');
  lines.push_back({8, rule});
  lines.push_back({13, "Zarkane Online UFO Database Door Version 6.0"});
  lines.push_back({8, rule});
  for (auto& line : BlockLetters(sky)) lines.push_back(std::move(line));
  return lines;
}

// Leaves the last line in LineText. A StayOnLine still set on entry would run the first two lines
// together.
void ShowTitleScreen() {
  for (const auto& line : TitleScreenLines()) {
    LineText = line.text;
    PrintLine(line.colour);
  }
}
