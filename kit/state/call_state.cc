/*
 * Holds the one shared call record and resets it to its defaults.
 */
#include "kit/state/call_state.h"

CallState Call;

void ResetCallState() { Call = CallState{}; }
