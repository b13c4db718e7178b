#pragma once
// Sending a file with the sysop's protocol programs (xdown.bat, ydown.bat,
// zdown.bat in the door's directory). Each is started directly, never
// through a shell, with two arguments, the port number and the file's path,
// a channel the door relays to the caller's line as its standard input and
// output, and the local terminal as its standard error.
#include <string>
#include <vector>

// The protocol program for a letter (X, Y or Z), or "" for any other.
std::string ProtocolProgram(const std::string& letter);

// The argument vector: the program, the port as a plain number (0 in local
// mode) and the path exactly as given.
std::vector<std::string> ProtocolArguments(const std::string& program, const std::string& path);

// What the caller is told when the program cannot be started.
inline constexpr const char* kTransferNotStarted = " The transfer could not be started.";

// Runs the program, relayed, and waits for it, then for the caller's
// receiver to be done (quiet_line.h). A program that is missing or cannot be
// run: the caller is told, ZARK.LOG names it and the error, and the door
// carries on as after a transfer. The line going, the time limit, the
// inactivity limit and the sysop's F8 stop the program and end the call.
void RunProtocol(const std::string& program, const std::string& path);
