#pragma once
// The call's arguments as the BBS gives them: the configuration file, the
// words LOCAL and "/FD", and the IRQ of a UART ("/nn", "/%IRQ%").
#include <string>
#include <string_view>

// The value of the leading number of `text`, as BASIC's VAL reads it: blanks
// skipped, an optional sign, then digits; 0 when there is no number.
long LeadingNumber(std::string_view text);

// Reads the words of the line into Call: CommandLine (leading blanks
// removed, upper-cased), IrqNumber, FossilMode and ConfigPath (as typed, up
// to and including the first blank). LOCAL and "/FD" count only as whole
// blank-separated words, so a configuration path such as
// /usr/local/bbs/fdoors/door.cfg is neither; the IRQ comes from the first
// word after the path that holds a "/".
void ReadCallArguments(const std::string& line);

// Whether `word` is one of the blank-separated words of `line` (any case).
bool HasWord(std::string_view line, std::string_view word);

// True when the command line holds the word LOCAL (a local call for the sysop).
bool LocalCommandLine();

// The caller's-line words the sysop may give on the command line (after the
// configuration file) or as a line of its own in the configuration file:
// UTF8 (or UTF-8) and CP437 fix the caller's character set, TELNET makes
// the door the caller's telnet server (inetd or socat on a raw connection). Case-blind; true when
// `word` was one.
bool ApplyLineWord(std::string_view word);
