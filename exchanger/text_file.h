#pragma once
// Small text files of the exchanger (MAIL.CFG, node.dat, SEENBY.DAT), read
// whole, as DOS wrote them or as a Linux editor did.
#include <string>
#include <vector>

// The whole file; "File not found" (or the file system's error) when it
// cannot be read.
std::string ReadTextFile(const std::string& path);

// The text up to a DOS end-of-file mark (Ctrl-Z), if any.
std::string DosTextContent(const std::string& text);

// The lines of `text`, each without its CR LF (or LF) end. A last line
// without a line end still counts; a text that ends with a line end has no
// empty line after it.
std::vector<std::string> TextLines(const std::string& text);

// Appends `lines`, each followed by CR LF, creating the file when missing.
void AppendTextLines(const std::string& path, const std::vector<std::string>& lines);
