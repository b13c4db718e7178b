#pragma once
// DOS names are case-blind. Every bare name the programs use resolves to the
// one existing file of any spelling in its directory; a file that does not
// exist yet gets the upper-case DOS spelling, so that two spellings never
// become two files.
#include <string>
#include <string_view>

// Path to use for `name` inside `dir` ("." for the working directory): the
// existing entry whose name matches case-blind, else dir + upper-cased name.
// A `name` holding a directory part ("/" or "\\") is resolved part by part.
std::string ResolveDosName(std::string_view name, const std::string& dir = ".");

// As above, but only an existing entry: empty when there is none.
std::string FindDosName(std::string_view name, const std::string& dir = ".");

// The DOS spelling of a name: ASCII letters in upper case, every other byte
// as it is, whatever the locale.
std::string UpperDosName(std::string_view name);

// Whether two names are the same name to DOS.
bool SameDosName(std::string_view a, std::string_view b);
