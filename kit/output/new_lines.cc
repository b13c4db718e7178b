#include "kit/output/new_lines.h"

#include "dropfiles/caller_record.h"
#include "kit/line/remote.h"
#include "kit/screen/local_screen.h"
#include "kit/state/kit_state.h"

namespace {
constexpr std::string_view kCrLf = "\r\n";
}

void NewLines(int count) {
  for (int i = 0; i < count; ++i) {
    if (Caller.LocalMode == 0) RemoteSend(kCrLf);
    if (Caller.LocalDisplay != 0) Screen().NewLine();
    ++Output.CurrentRow;
    if (Output.CurrentRow > kWindowRows) {
      Output.CurrentRow = kWindowRows;
      // The caller's screen gets one more line end here, except after an
      // answer that was a lone ENTER.
      if (InputText != "\r" && Caller.LocalMode == 0) RemoteSend(kCrLf);
    }
  }
  if (count >= 1) Output.CurrentColumn = 1;
}
