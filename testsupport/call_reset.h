#pragma once
// The one reset of every process-wide record of a call, for tests: the
// caller record, the call state, the kit's output state, the status line's
// accounting, the local screen, the caller's line (its port, stall check and
// held device), the carrier watch, the clock (the system one again) and the
// program's end (it exits). A new record of a call joins this list, and every
// fixture starts from it.
void ResetCall();
