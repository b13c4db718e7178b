#pragma once
// The conversions the drop-file readers and writers share: text to number
// (the way a number parser reads it, rounded, checked against the field's
// width), the two flag spellings, the com port rule and the time texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_trim.h"  // TrimBlanks: drop files pad with blanks

// The decimal value at the start of `text`: leading blanks skipped, an
// optional sign, digits with an optional fraction and exponent; the number
// ends at the first character that cannot continue it. No number gives 0.
double NumberValue(std::string_view text);

// NumberValue rounded to the nearest whole number (a half to the even
// neighbour) and checked against a 16- or 32-bit signed field; a value that
// does not fit raises error 6 (Overflow).
int16_t ToInt16(std::string_view text);
int32_t ToInt32(std::string_view text);
// The same checks for a value already computed.
int16_t FitInt16(int64_t value);
int32_t FitInt32(double value);

// "Y" gives -1, anything else 0.
int16_t YFlag(std::string_view text);
// "-1" gives -1, anything else 0.
int16_t MinusOneFlag(std::string_view text);

// A whole number the way the number printer writes it: one leading blank
// when not negative (" 10", "-3").
std::string SignedNumberText(int64_t value);

// ComPort from the text after the first three characters of ComPortText;
// outside 1-15 the port becomes 0 and the run local (ConnectSpeed "LOCAL").
void ApplyComPortRule();

// Hours (first two characters) x 60 + minutes (last two characters).
int16_t LogonMinuteOf(std::string_view hhmm);
// LogonTime and LogonMinute from `hhmm`.
void SetLogonTime(std::string_view hhmm);
// The clock's time of day as "HH:MM" and today's date as "MM-DD-YY".
std::string NowHhMm();
std::string TodayMmDdYy();

// Characters `first` (1-based) on, at most `count`; past the end gives "".
std::string Mid(std::string_view text, size_t first, size_t count = std::string::npos);
std::string Right(std::string_view text, size_t count);
