/*
 * Counts days in whole-number arithmetic and cuts YYMMDD text into its parts.
 */
#include "dropfiles/day_number.h"

#include "dropfiles/caller_conversions.h"

namespace {
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
}

int32_t DayNumber(int year, int month, int day) {
  int before = month >= 1 && month <= 12 ? kDaysBeforeMonth[month - 1] : 0;
  // The division drops the fraction: 1901 gives 36525 / 100 = 365.
  return (36525 * (year - 1900)) / 100 + before + day;
}

int32_t DayNumberOfYymmdd(std::string_view yymmdd) {
  return DayNumber(1900 + ToInt16(Mid(yymmdd, 1, 2)), ToInt16(Mid(yymmdd, 3, 2)),
                   ToInt16(Mid(yymmdd, 5, 2)));
}
