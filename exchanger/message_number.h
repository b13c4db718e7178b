#pragma once
// The number of the next stored message in the netmail directory.
#include <cstdint>
#include <string>

// The value of the decimal digits at the start of a *.MSG name's stem, after
// leading blanks (README.MSG 0, 12A.MSG 12).
double MessageStemNumber(const std::string& name);

// Prints "Examining NetMail *.MSG Message Path....", then gives the highest
// number of the *.MSG files in `netmailDir` plus one, but at least 2: a
// tosser keeps 1.msg as its high-water mark and never sends it. When the
// highest is 32767, the lowest free number instead: received netmail left
// in the folder never stops the exchange. "Overflow" only when every
// number from 2 to 32767 is taken.
int16_t NextMessageNumber(const std::string& netmailDir);

// The number after `number`: number + 1 while that is free, else the next
// free one, going round to the lowest free one past 32767; 0 when every
// number is taken (RequireMessageNumber stops the run before one is used).
int16_t AdvanceMessageNumber(const std::string& netmailDir, int16_t number);
// "Overflow" for the 0 of a folder whose numbers are all taken.
void RequireMessageNumber(const std::string& netmailDir, int16_t number);

// How many numbers from 2 to 32767 no *.MSG file of the folder holds.
int FreeMessageNumbers(const std::string& netmailDir);
