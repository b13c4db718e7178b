#include "exchanger/message_number.h"

#include <cctype>

#include "exchanger/address_value.h"
#include "exchanger/console.h"
#include "exchanger/find_file.h"

namespace {
constexpr int16_t kFirstMessageNumber = 2;
}  // namespace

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
  std::string highestName;
  FileSearch search;
  for (std::string name = FindFile(search, netmailDir + "/*.msg"); !name.empty(); name = FindFile(search, ""))
    if (double n = MessageStemNumber(name); n >= 1 && n > highest) highest = n, highestName = name;
  const double next = highest + 1 < kFirstMessageNumber ? kFirstMessageNumber : highest + 1;
  // Said before anything is packed, with what to do about it.
  if (next > 32767)
    return CheckedInteger(next, "no message number is left after " + netmailDir + "/" + highestName +
                                    "; nothing was packed (see the README: renumbering the netmail folder)");
  return CheckedInteger(next, "message number " + std::to_string(static_cast<long long>(next)));
}

int16_t AdvanceMessageNumber(int16_t number) {
  return CheckedInteger(number + 1.0, "message number " + std::to_string(number + 1));
}
