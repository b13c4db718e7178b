#pragma once
// The door's side of the sysop's monitor: a Unix-domain socket of the node's
// own in the door's directory (NODES/<node>.sock), through which any number
// of monitors watch the local screen and one of them types on the local
// keyboard. Nothing a monitor does may hold up the call: every descriptor is
// non-blocking, a monitor gets a new frame only when it has taken the last
// one (so a slow one sees fewer, larger changes), and one that stops reading
// for a few seconds is dropped.
//
// The socket is created mode 0600 (0660 and the group when the sysop names
// one in ZARKANE_MONITOR_GROUP); a peer is checked again by its credentials.
// It is removed at every way out the process has (exit, the fatal signals);
// one left by a door that was killed outright is replaced by the next door
// of the node. Anything else planted there (a file, a link), or a NODES that
// is a link or no folder, is left alone: the call goes on unwatched and the
// run log (ZARK.LOG) names what was refused.
#include <poll.h>

#include <string>

// Starts listening for the node. False, and the call goes on unwatched, when
// the socket cannot be made or a live door already serves the node.
bool ListenForMonitors(int node);
// Drops every monitor and removes the socket.
void StopListeningForMonitors();
bool ListeningForMonitors();

// The descriptors the input loop's poll() waits on (the socket and every
// monitor's connection); returns how many were written.
int MonitorPollDescriptors(pollfd* fds, int max);
constexpr int kMaxMonitors = 8;

// Takes new monitors and what they sent (keys go to the local keyboard) and
// sends what is waiting. True when a monitor connected (taken or refused)
// or sent anything.
bool ServiceMonitors();

// How long a monitor's unsent frame may wait before the monitor counts as
// stuck and is dropped (tests shorten it).
constexpr int kMonitorPatienceMilliseconds = 3000;
void SetMonitorPatience(int milliseconds);

// Where the call is, for the list of nodes ("main menu", a feature's name);
// the chat and a monitor's shell are told without it.
void SetMonitorPlace(const char* place);

// How many monitors are attached (watching or with the keys).
int AttachedMonitors();

// The last F5 came from a monitor: its shell runs on its own terminal.
bool ShellWantedOnMonitor();
// Has that monitor run the sysop's shell and waits until the shell ends or
// the monitor goes away. The other monitors are served meanwhile.
void RunShellOnMonitor();
