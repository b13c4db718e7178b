#pragma once
// An address or message number as the header holds it: the decimal value at
// the start of the text, rounded, as a 16-bit signed integer.
#include <cstdint>
#include <string>

// Leading blanks are skipped and the number ends at the first character that
// cannot continue it; text without a leading number gives 0. A value outside
// -32768..32767 raises "Overflow".
int16_t AddressValue(const std::string& text);

// Raises "Overflow" unless -32768 <= value <= 32767.
int16_t CheckedInteger(double value, const std::string& what);
