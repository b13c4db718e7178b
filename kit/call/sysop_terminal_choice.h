#pragma once
// Whether the sysop's screen and keyboard are drawn and read on the
// controlling terminal. Never on the caller's own line: a BBS that starts
// the door on a pty makes that pty both, and the door then stays headless.

// Attaches the controlling terminal unless it is the inherited caller's line
// (FOSSIL mode, standard input or output).
void AttachSysopTerminalUnlessLine(bool fossil_mode);

// After the UART is open: lets the terminal go when it is the line itself.
void LetGoOfCallersLine();
