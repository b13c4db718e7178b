#pragma once
// Sending a file with the sysop's protocol programs (xdown.bat, ydown.bat,
// zdown.bat in the door's directory). Each is started directly, never
// through a shell, with two arguments, the port number and the file's path,
// the caller's connection as its standard input and output and the local
// terminal as its standard error.
#include <string>
#include <vector>

// The protocol program for a letter (X, Y or Z), or "" for any other.
std::string ProtocolProgram(const std::string& letter);

// The argument vector: the program, the port as a plain number (0 in local
// mode) and the path exactly as given.
std::vector<std::string> ProtocolArguments(const std::string& program, const std::string& path);

// Runs the program and waits for it, then for the caller's line to fall
// quiet (what arrives meanwhile is dropped); a program that is missing or
// cannot be run gives a short message on the local screen, and the door
// carries on as after a transfer.
void RunProtocol(const std::string& program, const std::string& path);
