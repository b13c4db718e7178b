#pragma once
// How the input loop waits without spinning: in one poll() on everything
// that can wake it (the caller's line, the sysop's keyboard, the monitor
// socket and its monitors, the carrier-loss signal), until one of them
// stirs or the caller's deadline is reached. The wait never sleeps without
// watching the line: a wake that brought nothing a reader could take (a
// telnet command the filter swallowed, a monitor that connected) just ends
// the wait, and the loop reads and waits again. With a simulated clock
// source installed, the source moves instead.
//
// A descriptor that polls ready for ever and yields nothing (a listening
// socket out of descriptors, a device stuck at an error) must not make the
// loop spin: after kSpinWakes such wakes in a row it is left out of the
// next waits, which then look again every kSpinNapMilliseconds, still
// watching every other descriptor, until it settles or a key is taken.

// Why a wait ended.
enum class Wake {
  TimeUp,    // the deadline came
  Ready,     // a descriptor stirred or bytes wait in a buffer: read now
  Activity,  // a monitor connected, was refused, or sent something
  Signal,    // a signal (the carrier watch) woke it
};

constexpr int kSpinWakes = 8;
constexpr int kSpinNapMilliseconds = 2;

// Until input on either side or the next whole second of the clock (the
// next time the loop's limits and status line can change).
Wake WaitForInputOrNextSecond();

// Until input on either side or `ms` milliseconds.
Wake WaitForInput(int ms);

// Until input on the caller's line or `ms` milliseconds (the keyboard is
// left for later; the monitors are still served).
Wake WaitForPort(int ms);

// The loop took a key: the last wake-up was real input.
void NoteInputTaken();
