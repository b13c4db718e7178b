#pragma once
// Numbers as the door's screens write them, and numbers as the door reads them
// from a caller's answer.
#include <cstdint>
#include <string>
#include <string_view>

// A whole number in decimal with one leading blank when not negative
// (" 12", "-3").
std::string WholeNumberText(int64_t n);

// A single-precision value the way the screens print it: a leading blank (or
// "-"), seven significant digits at most with trailing zeros dropped, plain
// decimals without a zero before the point (".05") while the last digit's
// place lies within 10^-7 .. 10^7 and at most seven digits stand before the
// point, else the exponent form ("3.333334E-02").
std::string SingleNumberText(float value);

// count / (total * 0.01) in single precision, each step rounded to single;
// an empty database (total 0) reads 0.
float PercentageOf(int64_t count, int64_t total);

// The leading number of an answer: leading blanks skipped, then an optional
// sign, digits, a decimal point and an exponent (E or D). 0 when the answer
// does not begin with a number.
double AnswerValue(std::string_view answer);

// Nearest whole number, a value halfway between two going to the even one.
double RoundHalfEven(double value);

// The leading number of an answer as a record number: rounded to the nearest
// whole number; anything beyond the range of a 32-bit number gives 0, which
// no record has. Databases grow past 32767 records, and every number the
// range line offers can be chosen.
int32_t RecordNumberAnswer(std::string_view answer);
