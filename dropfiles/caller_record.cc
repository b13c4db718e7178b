/*
 * Defines the shared Caller record and resets it to its defaults.
 */
#include "dropfiles/caller_record.h"

CallerRecord Caller;

void ResetCallerRecord() { Caller = CallerRecord{}; }
