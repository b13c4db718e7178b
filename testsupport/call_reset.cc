/*
 * Puts the process-wide records of a call back to their starting state by running the separate
 * resets in turn, so a fixture can use it before and after a test.
 */
#include "testsupport/call_reset.h"

#include "dropfiles/caller_record.h"
#include "kit/line/carrier_watch.h"
#include "kit/line/remote.h"
#include "kit/output/program_exit.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_screen.h"
#include "kit/state/call_state.h"
#include "kit/state/kit_state.h"
#include "testsupport/simulated_clock.h"

void ResetCall() {
  ResetCallersLine();
  DisarmCarrierWatch();
  ResetCallerRecord();
  ResetCallState();
  ResetKitState();
  ResetStatusState();
  Screen().Reset();
  ClearFakeClock();
  SetEndProgramThrows(false);
}
