#pragma once
// The end of a call whose caller is gone.

// Ends the call after a loss of carrier (never returns).
[[noreturn]] void CarrierLost();
