// What the run command gives a newcomer: a LOCAL call in a copy of the
// sample BBS directory, where every letter of the main menu works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call_harness.h"

namespace {

// Plays one whole call from the sysop's terminal: past the opening pause, through nine main menu
// features in turn, and out with q. The table is the script, and the test is a loop that types a
// letter, waits for each text on the screen and only then types the keys beside it. Each visit has
// to end back at the menu, because the next letter is typed there without any further set-up. The
// first text that fails to come ends the test, since every later visit would start from the wrong
// screen.
struct Visit {
  std::string letter;
  // Texts to wait for, each followed by the keys to type then.
  std::vector<std::pair<std::string, std::string>> steps;
};

// Empty keys mean that the text must appear but nothing is typed, as with "UFO DATA" in b, where
// the next step answers the pause.
const std::vector<Visit> kVisits = {
    {"a", {{"You will now be able to add YOUR UFO Sighting", ""},
           {" Enter Shape of UFO ", "\r"}, {"Date UFO Sighted", "\r"},
           {"City or County of Sighting", "\r"}, {"State or Area of Sighting", "\r"},
           {"Time of Sighting", "\r"}, {"Hynek Classification", "\r"},
           {"Number of Witnesses", "\r"}, {"Sound-", "\r"}, {"Duration of Sighting", "\r"},
           {"Comments: Maximum", "\r"}, {"ave or", "a\r"}}},
    {"b", {{"Read / Scan UFO Sightings...", "3"}, {"UFO Sightings range from", "1\r"},
           {"UFO DATA", ""}, {"Press (ENTER) to Continue", "\r"}, {"Quit To MAIN MENU", "4"}}},
    {"c", {{"SHAPE OF UFO", ""}, {"More : [Y]es or [N]o", "n"}}},
    {"d", {{"GLOBAL SEARCH of Database", ""}, {"Global Search Word Below", "saucer\r"},
           {"Continue Search:", "n"}}},
    {"e", {{"Percent Calculation of UFO Sightings", ""}, {"Global Search Word Below", "saucer\r"},
           {"Percent of the Database Total Records.", ""}, {"Press (ENTER) to Continue", "\r"}}},
    {"f", {{"Download the Database :", "n"}}},
    {"g", {{"Select from Information Main Menu", "2"}, {"THE HYNEK CLASSIFICATION", ""},
           {"Press (ENTER) to Continue", "\r"}, {"Berliner UFO Ratings", "4"}}},
    {"u", {{"Online UFO Journal", "1"}, {"Zarkane UFO Journal Index", ""},
           {"[S]elect or [Q]uit", "s"}, {"ARTICLE NAME", "network news\r"},
           {"End of Article.", ""}, {"Press (ENTER) to Continue", "\r"}}},
    {"x", {{"to help you in your research.", ""}, {"Input NUMBER of file to Download", "1\r"},
           {"Download Protocol :", "k"}}},
};

}  // namespace

TEST(LocalSampleCallTest, EveryLetterOfTheMenuWorks) {
  ScratchDirectory dir;
  dir.CopySample();
  CallOptions options;
  options.args = {"LOCAL"};
  options.directory = dir.Path();
  options.line = CallerLine::kNone;
  CallHarness call(options);
  ASSERT_TRUE(call.Started()) << call.StartError();
  ASSERT_TRUE(call.WaitSysop("Press (ENTER) to Continue", 15000)) << call.Sysop().Text();
  call.TypeSysop("\r");
  ASSERT_TRUE(call.WaitSysop("Your Selection", 8000)) << call.Sysop().Text();
  for (const Visit& visit : kVisits) {
    call.TypeSysop(visit.letter);
    for (const auto& [text, keys] : visit.steps) {
      ASSERT_TRUE(call.WaitSysop(text, 8000)) << visit.letter << ": " << text << "\n" << call.Sysop().Text();
      if (!keys.empty()) call.TypeSysop(keys);
    }
    // Back at the menu: its screen again, the feature's gone.
    ASSERT_TRUE(call.WaitFor(
        [&] {
          // The last step's text doubles as the sign that the feature's screen has gone, so each
          // visit needs at least one step, and its last text must not be one that the menu shows
          // too.
          return call.Sysop().Contains("Your Selection") &&
                 !call.Sysop().Contains(visit.steps.back().first);
        },
        8000))
        << visit.letter << "\n" << call.Sysop().Text();
  }
  call.TypeSysop("q");
  ASSERT_TRUE(call.WaitExit());
  EXPECT_EQ(call.ExitCode(), 0);
  // Nothing was saved: the add was aborted.
  EXPECT_EQ(call.ReadDoorFile("UFO.TMP"), "");
}
