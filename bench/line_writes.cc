// write() calls on the caller's line per screen: the title screen, the main
// menu and a record screen, each with its bytes, beside cat writing the same
// bytes. The door runs under strace as a BBS starts it (a copy of the sample
// BBS, the sysop's pty as controlling terminal, the caller's line as COM1 on
// a second pty); a screen is what the door writes between two reads of the
// caller's keys. Prints figures; asserts nothing.
//
//   line_writes --door PATH --sample DIR [--dump FILE]
// --dump keeps every byte the caller received in FILE, to compare two builds.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door_ptys.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Door : DoorPtys {
  std::string directory;
  std::string log;
  std::string from_caller;
  size_t probe_scan = 0;
  std::string sysop_tail;
};

bool StartDoor(Door& door, const std::string& program, const std::string& sample) {
  std::string base = "zark-line-writes-" + std::to_string(getpid());
  door.directory = (std::filesystem::temp_directory_path() / base).string();
  door.log = door.directory + ".strace";
  std::filesystem::remove_all(door.directory);
  std::filesystem::copy(sample, door.directory, std::filesystem::copy_options::recursive);
  // -y names each descriptor's file, so the caller's line is told apart
  // from the sysop's terminal; -s0 keeps the log small.
  return StartOnPtys(door, door.directory,
                     {"strace", "-f", "-qq", "-y", "-s0", "-e", "trace=read,write", "-o", door.log,
                      program, "DOOR.CFG"});
}

// Reads what the door sent and answers the ANSI probes as a terminal does.
void Drain(Door& door) {
  char buffer[8192];
  ssize_t n;
  while ((n = read(door.caller, buffer, sizeof buffer)) > 0)
    door.from_caller.append(buffer, static_cast<size_t>(n));
  while ((n = read(door.sysop, buffer, sizeof buffer)) > 0) {
    door.sysop_tail.append(buffer, static_cast<size_t>(n));
    size_t at;
    while ((at = door.sysop_tail.find("\x1b[6n")) != std::string::npos) {
      WriteAll(door.sysop, "\x1b[1;1R");
      door.sysop_tail.erase(0, at + 4);
    }
    if (door.sysop_tail.size() > 65536) door.sysop_tail.erase(0, door.sysop_tail.size() - 16);
  }
  size_t at;
  while ((at = door.from_caller.find("\x1b[6n", door.probe_scan)) != std::string::npos) {
    WriteAll(door.caller, "\x1b[1;1R");
    door.probe_scan = at + 4;
  }
}

// Pumps until `text` has arrived after `mark` and the line has then been
// quiet for half a second (the screen is finished).
bool Settle(Door& door, size_t mark, const std::string& text) {
  auto deadline = Clock::now() + std::chrono::seconds(20);
  auto quiet_since = Clock::now();
  size_t seen = door.from_caller.size();
  while (Clock::now() < deadline) {
    pollfd fds[2] = {{door.caller, POLLIN, 0}, {door.sysop, POLLIN, 0}};
    poll(fds, 2, 50);
    Drain(door);
    if (door.from_caller.size() != seen) {
      seen = door.from_caller.size();
      quiet_since = Clock::now();
    }
    bool arrived = door.from_caller.find(text, mark) != std::string::npos;
    if (arrived && Clock::now() - quiet_since > std::chrono::milliseconds(500)) return true;
  }
  return false;
}

struct Phase {
  long writes = 0;
  long bytes = 0;
};

// Splits the door's writes on the caller's line at its reads of that line:
// phase i is what it wrote after its i-th read that returned bytes.
std::vector<Phase> PhasesOf(const Door& door) {
  std::ifstream in(door.log);
  std::vector<Phase> phases(1);
  std::string line;
  std::string tag = "<" + door.line_name + ">";
  while (std::getline(in, line)) {
    if (line.find(tag) == std::string::npos) continue;
    size_t eq = line.rfind(" = ");
    if (eq == std::string::npos) continue;
    long result = std::atol(line.c_str() + eq + 3);
    if (result <= 0) continue;
    if (line.find(" read(") != std::string::npos) {
      phases.emplace_back();
    } else if (line.find(" write(") != std::string::npos) {
      phases.back().writes += 1;
      phases.back().bytes += result;
    }
  }
  return phases;
}

// write() calls cat makes for `bytes` bytes sent to a pipe.
long CatWrites(long bytes) {
  std::string data =
      std::filesystem::temp_directory_path() / ("zark-line-writes-cat-" + std::to_string(getpid()));
  std::string log = data + ".strace";
  {
    std::ofstream out(data, std::ios::binary);
    out << std::string(static_cast<size_t>(bytes), 'x');
  }
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    execlp("strace", "strace", "-qq", "-e", "trace=write", "-o", log.c_str(), "cat", data.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
  std::ifstream in(log);
  long writes = 0;
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("write(1,", 0) == 0) ++writes;
  std::filesystem::remove(data);
  std::filesystem::remove(log);
  return writes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program, sample, dump;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--door") program = argv[i + 1];
    else if (flag == "--sample") sample = argv[i + 1];
    else if (flag == "--dump") dump = argv[i + 1];
  }
  if (program.empty() || sample.empty()) {
    std::fprintf(stderr, "usage: %s --door PATH --sample DIR\n", argv[0]);
    return 2;
  }
  program = std::filesystem::absolute(program).string();
  signal(SIGPIPE, SIG_IGN);
  Door door;
  if (!StartDoor(door, program, sample)) {
    std::fprintf(stderr, "could not start the door\n");
    return 1;
  }
  // The keys, one screen each; every key is sent alone so that each read of
  // the door takes exactly one of them.
  struct Step {
    const char* key;
    const char* wait_for;
  };
  const Step steps[] = {
      {nullptr, "ENTER"},     // the probe's answer, then the title screen
      {"\r", "Node Number"},  // the main menu
      {"B", "Selection"},     // the read sub-menu
      {"3", "INDIVIDUAL"},    // the record number prompt
      {"1", "1"},             // its echo
      {"\r", "ENTER"},        // the record screen
  };
  bool ok = true;
  for (const Step& step : steps) {
    size_t mark = door.from_caller.size();
    if (step.key) WriteAll(door.caller, step.key);
    if (!Settle(door, mark, step.wait_for)) {
      std::fprintf(stderr, "no \"%s\" from the door\n", step.wait_for);
      ok = false;
      break;
    }
  }
  kill(door.pid, SIGKILL);
  waitpid(door.pid, nullptr, 0);
  // strace's own child may outlive it for a moment; the log is complete
  // once the traced door is gone.
  usleep(200000);
  std::vector<Phase> phases = PhasesOf(door);
  // Phase 0: the probe; 1: the title screen (after the probe's answer);
  // 2: the main menu (after ENTER); 6: the record screen (after ENTER).
  struct Named {
    const char* name;
    size_t phase;
  };
  const Named screens[] = {{"title screen", 1}, {"main menu", 2}, {"record screen", 6}};
  std::printf("%-15s %14s %8s %20s\n", "screen", "write() calls", "bytes", "cat, same bytes");
  for (const Named& s : screens) {
    if (s.phase >= phases.size()) {
      std::printf("%-15s %14s\n", s.name, "not reached");
      continue;
    }
    const Phase& p = phases[s.phase];
    std::printf("%-15s %14ld %8ld %20ld\n", s.name, p.writes, p.bytes, CatWrites(p.bytes));
  }
  if (!dump.empty()) std::ofstream(dump, std::ios::binary) << door.from_caller;
  std::error_code ignored;
  std::filesystem::remove_all(door.directory, ignored);
  std::filesystem::remove(door.log, ignored);
  for (int fd : {door.sysop, door.caller, door.line}) close(fd);
  return ok ? 0 : 1;
}
