#pragma once
// The input loop: the one place where the door waits for anybody, and the
// housekeeping of the call it does while waiting.
#include <cstdint>
#include <string>
#include <string_view>

// Collects an answer into InputText ("-1" after `timeout` seconds; ESC when
// the sysop ends a chat). Watches time, carrier and the sysop's keys.
void GetInput(int maxLength, int32_t timeout, int inputFg, int inputBg, int autoReturn,
              std::string_view prompt, int promptFg, int promptBg, int row, int column, int echo);

// The two prompts to press ENTER (no time-out).
void PressEnter();
void PressEnterOrExit();

// The inactivity limit, the time limit and the idle-window port refresh.
// Sets a `lastActivity` below 1 to ClockSeconds.
void TimeCheck(int32_t& lastActivity);

// Ends the call after a loss of carrier (never returns).
[[noreturn]] void CarrierLost();

// Asks the caller's terminal for its cursor position; a reply sets AnsiGraphics.
void DetectAnsi();

// 1: the serial receive buffer; 2: the local keyboard; anything else: both.
void FlushInput(int mode);

// The 16-bit code of a key string: first character + 256 x second.
int KeyCode(std::string_view key);

// Seconds from `from` to `to` on the time-of-day clock, across midnight.
int32_t SecondsSince(int32_t from, int32_t to);

// The inactivity limit in seconds.
constexpr int32_t kInactivityLimit = 300;
