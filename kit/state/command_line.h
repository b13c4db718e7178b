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

// The caller's-line words the sysop may give on the command line (after the
// configuration file) or as a line of its own in the configuration file:
// UTF8 (or UTF-8) and CP437 fix the caller's character set, TELNET puts the
// telnet filter on a pty line. Case-blind; true when `word` was one.
bool ApplyLineWord(std::string_view word);
