#pragma once
// Opening the caller's line as start-up does, and the refresh of an idle
// spell, which closes and reopens it with the same arguments.

// Opens the port with the start-up arguments (COM port, IRQ or FOSSIL, speed
// 0 = keep, both handshakes); returns the open's result (1954h for FOSSIL).
int OpenCallersPort();

// FOSSIL mode found no usable line: the message, 5 seconds, the farewell.
[[noreturn]] void FossilNotInitialized();

// Close, 2 seconds, reopen; a line without carrier then ends the call.
void RefreshPort();

// Tests: how the refresh closes and reopens the line (nullptr: the serial
// kit's close and OpenCallersPort).
void SetPortRefreshForTest(void (*close)(), int (*open)());
