#pragma once
// The sysop's terminal: where the local screen model is drawn (in UTF-8 with
// the PC glyphs and the sixteen PC colours) and where the local keys come
// from. Without one the door runs headless: the model is kept, nothing drawn.
//
// The terminal is given back in its original state on every way out: by
// DetachSysopTerminal, by a guard object, at exit, and on a fatal signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: restored, then the signal goes
// on to whatever handled it before). SIGHUP, SIGINT, SIGTERM and the job
// control signals are left as they were before attaching.
class LocalScreen;

// Opens the terminal device at `tty_path` and takes it over (raw keys, no
// echo). False, and still headless, when it cannot be opened, is no
// terminal, or its type cannot address the cursor.
bool AttachSysopTerminal(const char* tty_path);

// Gives the terminal back as it was found and closes it. Safe to call twice.
void DetachSysopTerminal();

bool SysopTerminalAttached();

// Rings the attached terminal's bell (a start-up failure the sysop must
// notice); nothing when headless. The screen model's own bells stay silent.
void RingSysopTerminalBell();

// The attached terminal's descriptor (for reading keys), or -1.
int SysopTerminalDescriptor();

// Draws what changed since the last call (everything after attaching or
// resuming), then the cursor. Does nothing when headless or suspended.
void PresentOnSysopTerminal(const LocalScreen& screen);

// A line of the viewer's own under the 25 rows of the screen (the monitor's
// state and its keys), drawn in white on blue when the terminal has a 26th
// row; "" draws none.
void SetSysopTerminalNote(const char* text);

// Hands the terminal, in its original modes, to a program the sysop runs
// (the shell), and takes it back afterwards with a full redraw.
void SuspendSysopTerminal();
void ResumeSysopTerminal();

// Runs the sysop's shell on the attached terminal: handed over in its
// original modes, with the sysop's ^C and ^\ for the shell, then taken back.
// Does nothing when headless.
void RunShellOnSysopTerminal();

// Detaches when it goes out of scope.
struct SysopTerminalGuard {
  SysopTerminalGuard() = default;
  SysopTerminalGuard(const SysopTerminalGuard&) = delete;
  SysopTerminalGuard& operator=(const SysopTerminalGuard&) = delete;
  ~SysopTerminalGuard() { DetachSysopTerminal(); }
};

// True when the two descriptors are the same terminal (same device, with
// /dev/tty taken as the controlling terminal it stands for) or the same file.
bool SameTerminal(int fd_a, int fd_b);
