#pragma once
// The PC character set (code page 437) as Unicode, for drawing the local
// screen on a UTF-8 terminal and for taking typed characters back.
#include <cstdint>
#include <string>
#include <string_view>

// The glyph the PC shows for a byte (all 256, the control codes included).
char32_t Cp437ToUnicode(uint8_t byte);

// The byte whose glyph is `code`, or -1 when the character set has none.
int UnicodeToCp437(char32_t code);

// Appends `code` in UTF-8.
void AppendUtf8(std::string& out, char32_t code);

// A whole CP437 text in UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);
