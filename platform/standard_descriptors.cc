/*
 * Probes descriptors 0, 1 and 2 in ascending order; open returns the lowest free number, so dup2
 * is seldom needed.
 */
#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

void GuardStandardDescriptors() {
  struct Guard {
    int fd;
    int flags;
  };
  constexpr Guard kGuards[] = {{0, O_WRONLY}, {1, O_RDONLY}, {2, O_RDONLY}};
  for (const auto& g : kGuards) {
    if (fcntl(g.fd, F_GETFD) != -1) continue;
    int fd = open("/dev/null", g.flags);
    if (fd >= 0 && fd != g.fd) {
      dup2(fd, g.fd);
      close(fd);
    }
  }
}
