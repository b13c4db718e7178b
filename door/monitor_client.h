#pragma once
// zarkane MONITOR: the sysop's console for the doors running in this
// directory, from any terminal. Each door serves its node on NODES/<n>.sock.

#include <string>
#include <string_view>

// A caller's name (or a place) from a door, as this terminal can take it,
// padded with blanks to `width` cells: on a UTF-8 terminal each byte as the
// PC glyph the door's own screen shows (ESC, DEL and 0x9B included, so
// nothing in a name acts on the terminal); elsewhere with control and
// 8-bit bytes written \xHH.
std::string NameForTerminal(std::string_view name, bool utf8, size_t width);

// Lists the running nodes (node, caller, minutes left, where in the door) on
// standard output. Returns the exit status.
int ListMonitoredNodes();

// Shows the node's local screen on this terminal, kept up to date, and sends
// the sysop's keys to the door as local keys; Ctrl-] leaves the call as it
// is. Returns the exit status (1 when the node cannot be watched).
int WatchNode(int node);

// The key that leaves the node (Ctrl-]).
constexpr char kDetachKey = 0x1d;
