#pragma once
// The input loop: the one place where the door waits for anybody, and the
// housekeeping of the call it does while waiting.
#include <cstdint>
#include <string_view>

// Collects an answer into InputText ("-1" after `timeout` seconds; ESC when
// the sysop ends a chat). Watches time, carrier and the sysop's keys.
void GetInput(int maxLength, int32_t timeout, int inputFg, int inputBg, int autoReturn,
              std::string_view prompt, int promptFg, int promptBg, int row, int column, int echo);

// The 16-bit code of a key string: first character + 256 x second.
int KeyCode(std::string_view key);
