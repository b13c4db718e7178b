#include "dropfiles/caller_record.h"
#include "kit/kit_state.h"
#include "kit/local_screen.h"
#include "kit/output.h"
#include "kit/remote.h"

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
