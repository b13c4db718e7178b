#pragma once
// Case as DOS sees it: only the ASCII letters change, every other byte (the
// CP437 letters above 127 included) stays as it is, whatever the locale.
#include <string>
#include <string_view>

char UpperAsciiChar(char c);
char LowerAsciiChar(char c);

std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
