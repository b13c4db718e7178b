#pragma once
// Who may watch a door: the door's own user, root, or a member of the group
// the sysop named for it (ZARKANE_MONITOR_GROUP). The peer's credentials come
// from the socket (SO_PEERCRED), not from anything the peer says.
#include <sys/types.h>

#include <optional>
#include <string>

// The sysop's monitor group from the environment (a name or a number);
// nothing when unset, empty or unknown.
std::optional<gid_t> MonitorGroup();
std::optional<gid_t> GroupByNameOrNumber(const std::string& text);

// The rule. `peer_in_group` tells whether the peer's user belongs to the
// group through the group's member list (its primary group is `peer_gid`).
bool MonitorPeerAllowed(uid_t peer_uid, gid_t peer_gid, bool peer_in_group, uid_t door_uid,
                        std::optional<gid_t> group);

// The rule for a connected socket's peer.
bool SocketPeerAllowed(int fd, std::optional<gid_t> group);
