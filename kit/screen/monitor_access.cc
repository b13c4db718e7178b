/*
 * Decides whether the process at the other end of a local socket may watch the door.
 * SocketPeerAllowed asks the kernel for the peer's credentials, looks up group membership only
 * when the peer's own gid does not settle it, and hands plain values to MonitorPeerAllowed, which
 * holds the rule. MonitorGroup passes the environment setting through GroupByNameOrNumber.
 */
#include "kit/screen/monitor_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kGroupVariable = "ZARKANE_MONITOR_GROUP";

// Whether `uid`'s user is listed as a member of `group`.
bool ListedMember(uid_t uid, gid_t group) {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* user = nullptr;
  // An unknown uid gives return code 0 with a null result, so both are tested; a failed lookup
  // counts as not a member.
  if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &user) != 0 || user == nullptr) return false;
  std::string name = user->pw_name;
  // A user's primary group often does not list them in gr_mem, so it is compared separately.
  if (user->pw_gid == group) return true;
  std::vector<char> group_buffer(65536);
  struct group gr {};
  struct group* found = nullptr;
  if (getgrgid_r(group, &gr, group_buffer.data(), group_buffer.size(), &found) != 0 || found == nullptr)
    return false;
  for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member)
    if (name == *member) return true;
  return false;
}

}  // namespace

std::optional<gid_t> GroupByNameOrNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  unsigned long number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The digits must fill the whole text: 4242 needs no lookup, while 42abc goes on as a name.
  if (ec == std::errc() && end == text.data() + text.size()) return static_cast<gid_t>(number);
  std::vector<char> buffer(65536);
  struct group gr {};
  struct group* found = nullptr;
  if (getgrnam_r(text.c_str(), &gr, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::nullopt;
  return found->gr_gid;
}

std::optional<gid_t> MonitorGroup() {
  const char* value = std::getenv(kGroupVariable);
  return value == nullptr ? std::nullopt : GroupByNameOrNumber(value);
}

bool MonitorPeerAllowed(uid_t peer_uid, gid_t peer_gid, bool peer_in_group, uid_t door_uid,
                        std::optional<gid_t> group) {
  if (peer_uid == 0 || peer_uid == door_uid) return true;
  return group && (peer_gid == *group || peer_in_group);
}

bool SocketPeerAllowed(int fd, std::optional<gid_t> group) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return false;
  bool in_group = group && cred.gid != *group && ListedMember(cred.uid, *group);
  return MonitorPeerAllowed(cred.uid, cred.gid, in_group, geteuid(), group);
}
