/*
 * Asks for a word, counts the records that match it in one pass over the database, and prints the
 * count, the total and the share in percent before waiting for Enter.
 */
#include "door/percentage_statistics.h"

#include "door/current_record.h"
#include "door/match_count.h"
#include "door/number_text.h"
#include "door/print_text.h"
#include "door/search_intro.h"
#include "kit/input/press_enter.h"
#include "kit/output/new_lines.h"

void PercentageStatistics() {
  const std::string word = AskSearchWord(SearchKind::kStatistics);
  NewLines(1);
  PrintText(12, " Searching and Ranking....");
  NewLines(1);
  const MatchCount found = CountMatches(kDatabaseName, word);
  PrintText(1, "*-- Statistical Results");
  NewLines(1);
  PrintText(12, " " + word + " @Was Found@ " + WholeNumberText(found.count) + " @Times in@ " +
                    WholeNumberText(found.total) + " @Total Records in Database.@");
  // Both figures come from the same MatchCount, so they agree with the line above. An empty
  // database gives 0 of 0, which PercentageOf turns into 0.
  PrintText(12, " " + word + " @Was Found in@ " +
                    SingleNumberText(PercentageOf(found.count, found.total)) +
                    " @Percent of the Database Total Records.@");
  PressEnter();
}
