#pragma once
// The call's own settings and input-loop state, set by start-up and read by
// the input loop, the sysop keys and the exit: every piece of a call's state
// that belongs to no lower record lives here. Tests reset it with
// ResetCallState.
#include <cstdint>
#include <deque>
#include <string>

// How many ready descriptors the input loop's wait keeps an eye on.
constexpr int kWaitWatched = 4;

struct CallState {
  // The door's command line: the words joined by blanks, upper-cased as DOS
  // hands it to a program.
  std::string CommandLine;
  std::string ConfigPath;    // first word of the command line
  std::string DropFilePath;  // configuration line 1, names substituted
  std::string SystemName;    // configuration line 2: the BBS's name
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string SysopName;  // first + " " + last

  int16_t IrqNumber = 0;   // from "/nn" or %IRQ%; 0 = the port's standard line
  int16_t FossilMode = 0;  // 1: the caller's line is inherited ("/FD")
  // The caller's line is this inherited socket (DOOR32.SYS type 2); -1: none.
  int32_t LineSocket = -1;
  // The sysop's TELNET word: the door is the caller's telnet server (the
  // filter on whatever the line is, and the door negotiates the session).
  int16_t TelnetServer = 0;
  // The caller's character set as the sysop sets it (CP437 or UTF8 word)...
  int16_t CharsetChoice = 0;  // 0: found by the probe, 1: CP437, 2: UTF-8
  // ...and as the call uses it: 1 when the caller's terminal takes UTF-8.
  int16_t CallerUtf8 = 0;
  // The caller's scrolling region is held to rows 1-24 (given back at the end).
  bool CallerRowsHeld = false;

  // ClockSeconds of the last accepted keystroke; 0 or below: not set yet.
  int32_t LastActivity = 0;
  // One-shot: the next GetInput does not end the line when it returns.
  bool SkipLineEnd = false;
  // A sysop chat is running: F10 is ignored, local ESC ends the chat.
  bool ChatActive = false;
  // The status line was redrawn in the current 30-second slot of the clock.
  bool StatusRefreshed = false;
  // CarrierLost is under way: a send that fails on the way out must not
  // start it again.
  bool CarrierLossEnding = false;

  // A position report the probes asked for may still arrive at the first
  // prompt: it is dropped there. State: 0 none yet, 1 after ESC, 2 in it.
  struct {
    bool Armed = false;
    int State = 0;
  } LateReport;

  // What the input loop's wait has learnt about its descriptors.
  struct {
    // A descriptor that reported hang-up or error would wake poll() at once
    // for ever; it is left out of later waits (the carrier test notices).
    bool LocalKeyboardDead = false;
    int DeadPortDescriptor = -1;
    // Wakes in a row that brought nothing: no key taken, no byte read,
    // no monitor served, no signal.
    int NothingWakes = 0;
    // A key was taken since the last wake.
    bool Taken = false;
    // The descriptors the last wake found ready, with what was queued on
    // each then (-1: unknown); while NothingWakes is high they are the
    // spinners, left out of the next waits.
    int ReadyFd[kWaitWatched] = {-1, -1, -1, -1};
    int ReadyQueued[kWaitWatched] = {0, 0, 0, 0};
    int ReadyCount = 0;
    // The last wake was for bytes already in the line's buffer.
    bool Buffered = false;
  } Wait;

  // The sysop's keyboard: keys queued by tests, and bytes read from the
  // terminal that are not yet a whole key.
  struct {
    std::deque<std::string> Injected;
    std::string Pending;
  } LocalKeys;

  // How the idle-spell refresh closes and opens the port; nullptr: the
  // serial kit's close and the start-up's open (tests keep their port).
  void (*CloseForRefresh)() = nullptr;
  int (*OpenForRefresh)() = nullptr;
};

extern CallState Call;

void ResetCallState();
