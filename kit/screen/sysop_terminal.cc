#include "kit/screen/sysop_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/screen/cp437.h"
#include "kit/screen/local_screen.h"
#include "platform/run_program.h"

// Last: curses defines many short macros.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace {

// The signals after which the terminal must not be left in raw mode.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The signals whose handling belongs to the rest of the program; curses
// would install its own for some of them.
constexpr int kKeptSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH,
                                SIGTTIN, SIGTTOU};

enum class ColourMode { kNone, kEight, kSixteen };

// Plain data only: the exit handler may run while statics are torn down.
struct Terminal {
  int fd = -1;
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  termios saved{};
  bool suspended = false;
  ColourMode colours = ColourMode::kNone;
  std::array<Cell, kScreenRows * kScreenColumns> drawn{};
  bool drawn_valid = false;
  int cursor_shown = -1;  // last curs_set, -1 unknown
};

Terminal term_state;

// The viewer's note under the screen, and what of it is on the terminal.
char note_text[kScreenColumns + 1] = "";
bool note_drawn = false;

// For the fatal-signal path, which may use only async-signal-safe calls.
volatile sig_atomic_t signal_fd = -1;
termios signal_termios{};
char reset_bytes[256];
size_t reset_length = 0;
struct sigaction previous_fatal[NSIG];
bool exit_handler_registered = false;

// PC colour number (0-7) to the curses colour.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void FatalSignal(int sig, siginfo_t* info, void*) {
  int fd = signal_fd;
  if (fd >= 0) {
    ssize_t ignored = write(fd, reset_bytes, reset_length);
    (void)ignored;
    tcsetattr(fd, TCSANOW, &signal_termios);
    signal_fd = -1;
  }
  // On to whoever handled the signal before. A fault simply happens again
  // when this handler returns, with its own context; a sent signal (abort,
  // kill) is sent once more and delivered on return.
  sigaction(sig, &previous_fatal[sig], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void AppendCapability(const char* name) {
  char* cap = tigetstr(const_cast<char*>(name));
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
  size_t n = strlen(cap);
  if (reset_length + n > sizeof reset_bytes) return;
  memcpy(reset_bytes + reset_length, cap, n);
  reset_length += n;
}

void PrepareFatalPath() {
  reset_length = 0;
  AppendCapability("sgr0");
  AppendCapability("cnorm");
  AppendCapability("rmcup");
  signal_termios = term_state.saved;
  signal_fd = term_state.fd;
  for (int sig : kFatalSignals) {
    struct sigaction action{};
    action.sa_sigaction = FatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(sig, &action, &previous_fatal[sig]);
  }
}

void RemoveFatalPath() {
  signal_fd = -1;
  for (int sig : kFatalSignals) sigaction(sig, &previous_fatal[sig], nullptr);
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
}

// The glyphs go out in UTF-8 whatever locale the door was started in.
void EnsureUtf8Characters() {
  if (Utf8Locale()) return;
  if (setlocale(LC_CTYPE, "") != nullptr && Utf8Locale()) return;
  if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) setlocale(LC_CTYPE, "C.utf8");
}

void SetUpColours() {
  term_state.colours = ColourMode::kNone;
  if (!has_colors() || start_color() == ERR) return;
  // Pair 0 is light grey on black, so every pair can be defined.
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  if (COLORS >= 16 && COLOR_PAIRS >= 128) {
    term_state.colours = ColourMode::kSixteen;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg) {
        int pair = bg * 16 + (fg ^ 7);
        if (pair == 0) continue;
        init_pair(static_cast<short>(pair),
                  static_cast<short>(kCursesColour[fg & 7] + (fg & 8)), kCursesColour[bg]);
      }
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    term_state.colours = ColourMode::kEight;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg) {
        int pair = bg * 8 + (fg ^ 7);
        if (pair == 0) continue;
        init_pair(static_cast<short>(pair), kCursesColour[fg], kCursesColour[bg]);
      }
  }
}

// The curses rendition of a PC attribute: colour pair and attributes.
void Rendition(uint8_t attribute, short* pair, attr_t* attrs) {
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  *attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  switch (term_state.colours) {
    case ColourMode::kSixteen:
      *pair = static_cast<short>(bg * 16 + (fg ^ 7));
      break;
    case ColourMode::kEight:
      *pair = static_cast<short>(bg * 8 + ((fg & 7) ^ 7));
      if (fg & 8) *attrs |= A_BOLD;
      break;
    case ColourMode::kNone:
      *pair = 0;
      if (bg != 0) *attrs |= A_REVERSE;
      if (fg & 8) *attrs |= A_BOLD;
      break;
  }
}

void DrawCell(int row, int column, Cell cell) {
  if (row > LINES || column > COLS) return;
  short pair = 0;
  attr_t attrs = 0;
  Rendition(cell.attr, &pair, &attrs);
  wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  // The bottom-right cell reports an error (the cursor cannot move on); the
  // cell is still drawn.
  mvadd_wch(row - 1, column - 1, &cc);
}

// Picks up a change of the terminal's size; the next draw is complete.
void FollowWindowSize() {
  winsize size{};
  if (ioctl(term_state.fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row != LINES || size.ws_col != COLS) {
    resizeterm(size.ws_row, size.ws_col);
    term_state.drawn_valid = false;
  }
}

void ExitHandler() { DetachSysopTerminal(); }

void CloseFiles() {
  if (term_state.out != nullptr) fclose(term_state.out);
  if (term_state.in != nullptr) fclose(term_state.in);
  term_state.out = term_state.in = nullptr;
  if (term_state.fd >= 0) close(term_state.fd);
  term_state.fd = -1;
}

// The device number a terminal descriptor stands for: /dev/tty becomes the
// process's controlling terminal.
dev_t TerminalDevice(const struct stat& st) {
  if (st.st_rdev != makedev(5, 0)) return st.st_rdev;
  FILE* f = fopen("/proc/self/stat", "r");
  if (f == nullptr) return st.st_rdev;
  char buffer[1024];
  size_t n = fread(buffer, 1, sizeof buffer - 1, f);
  fclose(f);
  buffer[n] = '\0';
  // Fields after the command name (which may hold blanks and parentheses):
  // state ppid pgrp session tty_nr.
  char* rest = strrchr(buffer, ')');
  if (rest == nullptr) return st.st_rdev;
  char state;
  long ppid, pgrp, session;
  unsigned long tty_nr;
  if (sscanf(rest + 1, " %c %ld %ld %ld %lu", &state, &ppid, &pgrp, &session, &tty_nr) != 5 ||
      tty_nr == 0)
    return st.st_rdev;
  unsigned major_number = (tty_nr >> 8) & 0xFFF;
  unsigned minor_number = (tty_nr & 0xFF) | ((tty_nr >> 12) & 0xFFF00);
  return makedev(major_number, minor_number);
}

}  // namespace

bool AttachSysopTerminal(const char* tty_path) {
  if (term_state.screen != nullptr) return true;
  if (tty_path == nullptr) return false;
  int fd = open(tty_path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!isatty(fd) || tcgetattr(fd, &term_state.saved) != 0) {
    close(fd);
    return false;
  }
  term_state.fd = fd;
  int out_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  int in_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  term_state.out = out_fd >= 0 ? fdopen(out_fd, "w") : nullptr;
  term_state.in = in_fd >= 0 ? fdopen(in_fd, "r") : nullptr;
  if (term_state.out == nullptr || term_state.in == nullptr) {
    if (term_state.out == nullptr && out_fd >= 0) close(out_fd);
    if (term_state.in == nullptr && in_fd >= 0) close(in_fd);
    CloseFiles();
    return false;
  }

  EnsureUtf8Characters();
  const char* type = getenv("TERM");
  if (type == nullptr || *type == '\0') type = "xterm";

  struct sigaction kept[std::size(kKeptSignals)];
  for (size_t i = 0; i < std::size(kKeptSignals); ++i) sigaction(kKeptSignals[i], nullptr, &kept[i]);
  term_state.screen = newterm(type, term_state.out, term_state.in);
  for (size_t i = 0; i < std::size(kKeptSignals); ++i) sigaction(kKeptSignals[i], &kept[i], nullptr);
  if (term_state.screen == nullptr) {
    CloseFiles();
    return false;
  }
  set_term(term_state.screen);
  char* address = tigetstr(const_cast<char*>("cup"));
  if (address == nullptr || address == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(term_state.screen);
    term_state.screen = nullptr;
    tcsetattr(fd, TCSADRAIN, &term_state.saved);
    CloseFiles();
    return false;
  }

  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, FALSE);  // keys are decoded from the raw bytes
  intrflush(stdscr, FALSE);
  // No typeahead checks: the door reads the keys itself, and a redraw must
  // not stop half-way because the sysop is typing.
  typeahead(-1);
  leaveok(stdscr, FALSE);
  SetUpColours();
  term_state.suspended = false;
  term_state.drawn_valid = false;
  term_state.cursor_shown = -1;
  Screen().SetPresenter(PresentOnSysopTerminal);

  PrepareFatalPath();
  if (!exit_handler_registered) {
    atexit(ExitHandler);
    exit_handler_registered = true;
  }
  return true;
}

void DetachSysopTerminal() {
  if (term_state.screen == nullptr) return;
  Screen().SetPresenter(nullptr);
  RemoveFatalPath();
  set_term(term_state.screen);
  if (!term_state.suspended) {
    curs_set(1);
    endwin();
  }
  delscreen(term_state.screen);
  term_state.screen = nullptr;
  tcsetattr(term_state.fd, TCSADRAIN, &term_state.saved);
  CloseFiles();
  term_state.suspended = false;
  term_state.drawn_valid = false;
}

bool SysopTerminalAttached() { return term_state.screen != nullptr; }

void RingSysopTerminalBell() {
  if (term_state.screen == nullptr || term_state.suspended) return;
  ssize_t ignored = write(term_state.fd, "\a", 1);
  (void)ignored;
}

int SysopTerminalDescriptor() { return term_state.screen != nullptr ? term_state.fd : -1; }

void PresentOnSysopTerminal(const LocalScreen& screen) {
  if (term_state.screen == nullptr || term_state.suspended) return;
  FollowWindowSize();
  const auto cells = screen.Cells();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      size_t i = static_cast<size_t>((row - 1) * kScreenColumns + (column - 1));
      if (term_state.drawn_valid && cells[i] == term_state.drawn[i]) continue;
      DrawCell(row, column, cells[i]);
    }
  }
  if (!term_state.drawn_valid) note_drawn = false;
  term_state.drawn = cells;
  term_state.drawn_valid = true;
  if (!note_drawn && LINES > kScreenRows) {
    const size_t length = strlen(note_text);
    for (int column = 1; column <= kScreenColumns; ++column) {
      size_t i = static_cast<size_t>(column - 1);
      uint8_t ch = i < length ? static_cast<uint8_t>(note_text[i]) : ' ';
      DrawCell(kScreenRows + 1, column, Cell{ch, length > 0 ? uint8_t{0x1F} : uint8_t{0x07}});
    }
    note_drawn = true;
  }

  int shown = screen.CursorVisible() ? 1 : 0;
  if (shown != term_state.cursor_shown) {
    curs_set(shown);
    term_state.cursor_shown = shown;
  }
  int row = screen.CursorRow() - 1;
  int column = screen.CursorColumn() - 1;
  if (row < LINES && column < COLS) move(row, column);
  refresh();
}

void SetSysopTerminalNote(const char* text) {
  if (text == nullptr) text = "";
  if (strncmp(text, note_text, kScreenColumns) == 0) return;
  strncpy(note_text, text, kScreenColumns);
  note_text[kScreenColumns] = '\0';
  note_drawn = false;
}

void SuspendSysopTerminal() {
  if (term_state.screen == nullptr || term_state.suspended) return;
  def_prog_mode();
  curs_set(1);
  endwin();
  tcsetattr(term_state.fd, TCSADRAIN, &term_state.saved);
  term_state.suspended = true;
}

void ResumeSysopTerminal() {
  if (term_state.screen == nullptr || !term_state.suspended) return;
  reset_prog_mode();
  term_state.suspended = false;
  term_state.drawn_valid = false;
  term_state.cursor_shown = -1;
  clearok(curscr, TRUE);
  PresentOnSysopTerminal(Screen());
}

bool SameTerminal(int fd_a, int fd_b) {
  struct stat a {}, b {};
  if (fstat(fd_a, &a) != 0 || fstat(fd_b, &b) != 0) return false;
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return TerminalDevice(a) == TerminalDevice(b);
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void RunShellOnSysopTerminal() {
  int fd = SysopTerminalDescriptor();
  if (fd < 0) return;
  RunOptions options;
  options.stdin_fd = options.stdout_fd = options.stderr_fd = fd;
  options.ignore_interrupts = true;
  options.foreground_terminal = fd;
  SuspendSysopTerminal();
  RunProgram({SysopShell()}, options);
  ResumeSysopTerminal();
}
