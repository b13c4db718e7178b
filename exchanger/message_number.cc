/*
 * Picks message numbers by looking at the *.MSG names in the netmail folder. Each query lists the
 * folder afresh and keeps no state, so files added between calls are counted. The first number
 * comes from the highest one present, later ones from the number before; both fall back on the
 * same search for a gap. A result of 0 means that no number is free, and it must be checked before
 * use.
 */
#include "exchanger/message_number.h"

#include <cctype>
#include <set>

#include "exchanger/address_value.h"
#include "exchanger/console.h"
#include "exchanger/find_file.h"
#include "platform/error.h"

namespace {

constexpr int kFirstMessageNumber = 2;
// The largest int16_t, so the casts of numbers in this range lose nothing.
constexpr int kLastMessageNumber = 32767;

// The numbers the *.MSG files of the folder hold (12A.MSG holds 12).
std::set<int> TakenNumbers(const std::string& netmailDir, double* highest = nullptr) {
  // A set, so 12.MSG and 12A.MSG count once and the last element is the highest.
  std::set<int> taken;
  double top = 0;
  FileSearch search;
  for (std::string name = FindFile(search, netmailDir + "/*.msg"); !name.empty();
       name = FindFile(search, "")) {
    const double n = MessageStemNumber(name);
    // The highest also takes in numbers outside the range: a 40000.MSG is not in the set, yet it
    // sends NextMessageNumber to the gap search.
    if (n >= 1 && n > top) top = n;
    if (n >= kFirstMessageNumber && n <= kLastMessageNumber) taken.insert(static_cast<int>(n));
  }
  if (highest) *highest = top;
  return taken;
}

[[noreturn]] void RaiseNoNumberLeft(const std::string& netmailDir) {
  RaiseError(err::kOverflow, 0,
             "every message number from 2 to 32767 is taken in " + netmailDir +
                 "; nothing was packed (see man zarkpost: clearing received netmail)");
}

// The lowest free number above `after`, else the lowest free one from the
// start: numbering goes on past the top instead of stopping the exchange.
int FreeNumberAfter(const std::set<int>& taken, int after) {
  for (int n = std::max(after + 1, kFirstMessageNumber); n <= kLastMessageNumber; ++n)
    if (!taken.count(n)) return n;
  // Second pass, from 2 up to `after` itself, so the two passes together cover the whole range.
  for (int n = kFirstMessageNumber; n <= std::min(after, kLastMessageNumber); ++n)
    if (!taken.count(n)) return n;
  return 0;
}

}  // namespace

// The last four characters are taken as the extension. A double holds long digit runs that would
// overflow an int.
double MessageStemNumber(const std::string& name) {
  const std::string stem = name.size() >= 4 ? name.substr(0, name.size() - 4) : "";
  std::size_t pos = 0;
  while (pos < stem.size() && stem[pos] == ' ') ++pos;
  double value = 0;
  for (; pos < stem.size() && std::isdigit(static_cast<unsigned char>(stem[pos])); ++pos)
    value = value * 10 + (stem[pos] - '0');
  return value;
}

int16_t NextMessageNumber(const std::string& netmailDir) {
  ConsoleLine("Examining NetMail *.MSG Message Path....");
  double highest = 0;
  const std::set<int> taken = TakenNumbers(netmailDir, &highest);
  // An empty folder gives max(0 + 1, 2) = 2, and a highest of 32766 still gives 32767.
  if (highest + 1 <= kLastMessageNumber)
    return static_cast<int16_t>(std::max<double>(highest + 1, kFirstMessageNumber));
  // Starting after the top leaves the first pass empty, so the search begins at 2.
  const int n = FreeNumberAfter(taken, kLastMessageNumber);
  if (n == 0) RaiseNoNumberLeft(netmailDir);
  return static_cast<int16_t>(n);
}

int16_t AdvanceMessageNumber(const std::string& netmailDir, int16_t number) {
  const std::set<int> taken = TakenNumbers(netmailDir);
  // The usual case: numbers above the highest are all free.
  if (number < kLastMessageNumber && (taken.empty() || *taken.rbegin() <= number))
    return static_cast<int16_t>(std::max<int>(number + 1, kFirstMessageNumber));
  // With 6 and 7 taken, 5 leads to 8.
  return static_cast<int16_t>(FreeNumberAfter(taken, number));
}

void RequireMessageNumber(const std::string& netmailDir, int16_t number) {
  if (number < kFirstMessageNumber) RaiseNoNumberLeft(netmailDir);
}

int FreeMessageNumbers(const std::string& netmailDir) {
  // 32767 - 2 + 1 = 32766 numbers in all, less the distinct ones taken.
  return kLastMessageNumber - kFirstMessageNumber + 1 -
         static_cast<int>(TakenNumbers(netmailDir).size());
}
