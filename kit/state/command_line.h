#pragma once
// The door's command line: the configuration file, LOCAL, "/FD" and the IRQ.
#include <string>
#include <string_view>

// The value of the leading number of `text`, as BASIC's VAL reads it: blanks
// skipped, an optional sign, then digits; 0 when there is no number.
long LeadingNumber(std::string_view text);

// Reads the words of the line into Call: CommandLine (leading blanks
// removed, upper-cased), IrqNumber, FossilMode and ConfigPath (as typed, up
// to and including the first blank).
void ReadCommandLine(const std::string& line);
