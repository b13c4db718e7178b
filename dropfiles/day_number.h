#pragma once
// The PCBoard day count of a date: (36525 x (year - 1900)) \ 100 + the days
// before the month + day. A month outside 1-12 counts no days before it, so
// the "no expiration" date 000000 gives 0 instead of failing.
#include <cstdint>
#include <string_view>

int32_t DayNumber(int year, int month, int day);

// DayNumber of a YYMMDD text (year 1900 + YY).
int32_t DayNumberOfYymmdd(std::string_view yymmdd);
