#pragma once
// Reading and writing the lines of a text drop file.
#include <string>
#include <vector>

// Up to `count` lines of `file`; lines the file does not have are empty.
// A line ends at CR LF, LF or CR; a Ctrl-Z ends the file as DOS text files
// do. With `trim`, blanks at both ends of each line are removed.
std::vector<std::string> ReadDropLines(const std::string& file, int count, bool trim = true);

// All lines of `file` (for PCBOARD.DAT), read the same way.
std::vector<std::string> ReadAllLines(const std::string& file, bool trim = true);

// Writes `lines`, each ended by CR LF, to a temporary file in the same
// directory and renames it over `file`: the BBS never finds it half written.
// In a directory the door may not write, a drop file it may write is
// rewritten in place instead.
void WriteDropLines(const std::string& file, const std::vector<std::string>& lines);
