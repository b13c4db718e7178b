#include "door/global_search.h"

#include "door/current_record.h"
#include "door/number_text.h"
#include "door/print_text.h"
#include "door/screen_helpers.h"
#include "door/search_intro.h"
#include "door/search_text.h"
#include "door/show_record.h"
#include "kit/output/show_text.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"
#include "records/record_scan.h"

void GlobalSearch() {
  const std::string word = AskSearchWord(SearchKind::kGlobalSearch);
  // Nothing is printed at the end: no count, no "not found", no pause.
  const SearchMatcher matcher(word);
  // The scan runs ahead on the other cores; the matches come here in file order.
  ForEachMatchingRecord(
      kDatabaseName, {}, [&](const char* record) { return matcher.Matches(record); },
      [&](int32_t k, const SightingRecord& record) {
        CurrentRecord = record;
        ShowRecord();
        ShowText("~Record #~ " + WholeNumberText(k), 15, 0, 0, 0, 20, 2, 0, 0, 0, 1);
        PromptText(3, " Continue Search: @[@Y@]@es or @[@N@]@o- ");
        AskAnswer(1);
        return UpperAscii(InputText) != "N";
      });
}
