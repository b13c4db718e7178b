#pragma once
// The sysop's keys on the local keyboard during any prompt.

// Acts on one local key code (first character + 256 x second); keys without
// a sysop action do nothing.
void SysopKey(int keyCode);

// F10: the chat between sysop and caller, from inside the waiting prompt.
void SysopChat();
// F5: the sysop's shell on the local terminal.
void DosShell();
// F9: the local display off or on.
void SwitchLocalDisplay();

namespace key {
constexpr int kUp = 0x4800;
constexpr int kDown = 0x5000;
constexpr int kRight = 0x4D00;
constexpr int kLeft = 0x4B00;
constexpr int kHome = 0x4700;
constexpr int kF3 = 0x3D00;
constexpr int kF4 = 0x3E00;
constexpr int kF5 = 0x3F00;
constexpr int kF7 = 0x4100;
constexpr int kF8 = 0x4200;
constexpr int kF9 = 0x4300;
constexpr int kF10 = 0x4400;
constexpr int kAltX = 0x2D00;
constexpr int kAltN = 0x3100;
}  // namespace key
