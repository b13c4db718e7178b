#pragma once
// For the benchmarks: a program started as a BBS starts the door, with a pty
// as the sysop's terminal (its controlling terminal) and a second pty as the
// caller's line, named to it as COM1. Header-only; each bench is one file.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

struct DoorPtys {
  pid_t pid = -1;
  int sysop = -1;   // master of the sysop's pty (non-blocking)
  int caller = -1;  // master of the caller's line (non-blocking)
  int line = -1;    // the line's slave, held open as a BBS holds it
  std::string line_name;
};

// Starts argv[0] with argv in `directory`, standard error discarded. With
// `line_given` the caller's line is not a pty: door.line is the door's end of
// a connection the caller set up (door.caller its other end), inherited by
// the door and closed here once the door holds it.
inline bool StartOnPtys(DoorPtys& door, const std::string& directory,
                        const std::vector<std::string>& argv, bool line_given = false) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int sysop_slave;
  char line_name[256] = "";
  if (openpty(&door.sysop, &sysop_slave, nullptr, nullptr, &size) != 0) return false;
  if (!line_given && openpty(&door.caller, &door.line, line_name, nullptr, &size) != 0) return false;
  door.line_name = line_name;
  for (int fd : {door.sysop, door.caller, door.line}) fcntl(fd, F_SETFD, FD_CLOEXEC);
  for (int fd : {door.sysop, door.caller}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string com = std::string("ZARK_COM1=") + line_name;
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  door.pid = fork();
  if (door.pid == 0) {
    setsid();
    ioctl(sysop_slave, TIOCSCTTY, 0);
    dup2(sysop_slave, 0);
    dup2(sysop_slave, 1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    putenv(com.data());
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (line_given) fcntl(door.line, F_SETFD, 0);  // the connection is the door's inheritance
    execvp(args[0], args.data());
    _exit(127);  // the caller's side then sees the line go
  }
  close(sysop_slave);
  if (line_given) {
    close(door.line);  // the door holds it now
    door.line = -1;
  }
  return door.pid > 0;
}

inline void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR && errno != EAGAIN) return;
  }
}
