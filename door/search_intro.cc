/*
 * Shows the introduction for the chosen kind of search and asks for the word. AskSearchWord picks
 * one of two constant texts, prints its title and explanation, then the examples both kinds share,
 * and returns the answer that AskAnswer leaves in InputText.
 */
#include "door/search_intro.h"

#include <array>
#include <string_view>

#include "door/print_text.h"
#include "door/screen_helpers.h"
#include "kit/output/clear_screen.h"
#include "kit/output/new_lines.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"

namespace {

struct Introduction {
  std::string_view title;
  // A text with fewer than five lines would leave empty views at the end, and the loop in
  // AskSearchWord would still pass them to PrintText.
  std::array<std::string_view, 5> explanation;
};

const Introduction kGlobalSearch = {
    "*-- GLOBAL SEARCH of Database",
    {" Here you will be able to Search the Sighting Files.  You must",
     " enter a GLOBAL SEARCH WORD for the database to search for.  When ",
     " a word match is made, the file record will be displayed.  Below are",
     " some examples.  NOTE- Only the type, date, state and Hynek",
     " classification fields will be searched: "}};

const Introduction kStatistics = {
    "*-- Percent Calculation of UFO Sightings",
    {" Here you will be able to Find a Percentage of UFO Sightings.  You must",
     " enter a GLOBAL SEARCH WORD for the database to Search for and what",
     " Percentage of the Database contains your Search Criteria.",
     " Some examples:  NOTE- Only the type, date, state and Hynek",
     " classification fields will be searched: "}};

const std::array<std::string_view, 4> kExamples = {
    " For a Date Search Example: ^03/01/91^", " For a Type Search Example: ^SAUCER^",
    " For a Classification Example: ^NL^", " For a State Search Example: ^MN^"};

}  // namespace

std::string AskSearchWord(SearchKind kind) {
  const Introduction& intro = kind == SearchKind::kGlobalSearch ? kGlobalSearch : kStatistics;
  ClearScreen(0);
  PrintText(1, intro.title);
  NewLines(1);
  for (std::string_view line : intro.explanation) PrintText(3, line);
  for (std::string_view line : kExamples) PrintText(11, line);
  NewLines(1);
  PrintText(9, " Please Enter Your Global Search Word Below:");
  if (kind == SearchKind::kGlobalSearch) NewLines(1);
  AskAnswer(25);
  // The search compares byte for byte, so "saucer" has to become "SAUCER" to match a shape stored
  // in capitals. A time-out comes through unchanged as "-1", which the calling feature must tell
  // from a word.
  return UpperAscii(InputText);
}
