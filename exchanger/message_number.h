#pragma once
// The number of the next stored message in the netmail directory.
#include <cstdint>
#include <string>

// The value of the decimal digits at the start of a *.MSG name's stem, after
// leading blanks (README.MSG 0, 12A.MSG 12).
double MessageStemNumber(const std::string& name);

// Prints "Examining NetMail *.MSG Message Path....", then gives the highest
// number of the *.MSG files in `netmailDir` plus one, but at least 2: a
// tosser keeps 1.msg as its high-water mark and never sends it.
int16_t NextMessageNumber(const std::string& netmailDir);

// number + 1, "Overflow" past 32767.
int16_t AdvanceMessageNumber(int16_t number);
